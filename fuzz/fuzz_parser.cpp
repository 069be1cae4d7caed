// Arbitrary text through the tracker: split into lines, parsed one by one, with a snapshot
// every few lines and at the end, each written out as JSON. Two pipelines run side by side:
// the reader's own (each line made valid UTF-8 first, as the reader does before parsing; its
// snapshots must always write as JSON) and the raw bytes straight into parse_line, which
// accepts any content. For some inputs the diagnostic switches are on, so their traces and
// files are built too (into a temporary folder, emptied now and then).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "common/folders.h"
#include "common/text.h"
#include "hs_log_reader/game_state_builder.h"
#include "hs_log_reader/power_log_parser.h"
#include "hs_log_reader/reference_data.h"

namespace {

namespace hs = hs_log_reader;
namespace fs = std::filesystem;

constexpr size_t kLinesPerSnapshot = 7;

struct Setup {
  std::shared_ptr<const hs::ReferenceData> ref;
  hs::DiagFolders diag;
  uint64_t runs = 0;
};

Setup& setup() {
  static Setup s = [] {
    Setup out;
    common::Folders folders;
    folders.resource = BGK_SOURCE_DIR;
    folders.working = BGK_SOURCE_DIR;
    out.ref = std::make_shared<const hs::ReferenceData>(hs::ReferenceData::load(folders));
    std::string tmpl = (fs::temp_directory_path() / "bgk_fuzz_XXXXXX").string();
    const char* dir = mkdtemp(tmpl.data());
    fs::path d = dir ? fs::path(dir) : fs::temp_directory_path();
    out.diag = {d, d};
    return out;
  }();
  return s;
}

// The diagnostic switches, on for about one input in four (chosen by the input itself, so a
// run can be repeated): their traces and files are costly to write on every input.
void set_diagnostics(bool on) {
  for (const char* v :
       {"BGKESTREL_TURN_DEBUG", "BGKESTREL_CR_DEBUG", "BGKESTREL_NO_DEBUG", "BGKESTREL_SHOP_DEBUG",
        "BGKESTREL_DEPLETION_DEBUG", "BG_KESTREL_DUOS_DEBUG"}) {
    if (on) {
      setenv(v, "1", 1);
    } else {
      unsetenv(v);
    }
  }
}

// The reader's pipeline: the line made valid UTF-8, then parsed; snapshots written as JSON.
class Tracker {
 public:
  explicit Tracker(const Setup& s) : parser_(registry_), builder_(registry_, s.ref, s.diag) {}

  void line(std::string_view raw) {
    text_.assign(raw);
    common::repair_utf8(text_);
    parser_.parse_line(text_);
  }
  void snapshot() {
    if (auto snap = builder_.snapshot()) {
      volatile size_t written = snap->to_json().dump().size();
      (void)written;
    }
  }

 private:
  hs::EntityRegistry registry_;
  hs::PowerLogParser parser_;
  hs::GameStateBuilder builder_;
  std::string text_;
};

// Raw bytes into the parser, which takes any content; its snapshots are built but not written
// (text that is not UTF-8 cannot become JSON text, and the reader never gives such lines).
class RawTracker {
 public:
  explicit RawTracker(const Setup& s) : parser_(registry_), builder_(registry_, s.ref, s.diag) {}
  void line(std::string_view raw) { parser_.parse_line(raw); }
  void snapshot() { builder_.snapshot(); }

 private:
  hs::EntityRegistry registry_;
  hs::PowerLogParser parser_;
  hs::GameStateBuilder builder_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup& s = setup();
  if (++s.runs % 512 == 0) {
    std::error_code ec;
    for (const auto& f : fs::directory_iterator(s.diag.working, ec)) fs::remove(f.path(), ec);
  }
  set_diagnostics(size > 0 && (data[size - 1] & 3) == 0);
  Tracker tracker(s);
  RawTracker raw(s);
  std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t lines = 0;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = common::strip_line_end(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    tracker.line(line);
    raw.line(line);
    if (++lines % kLinesPerSnapshot == 0) {
      tracker.snapshot();
      raw.snapshot();
    }
  }
  tracker.snapshot();
  raw.snapshot();
  return 0;
}
