// The benchmarks' shared inputs, each made once.
#include "bench/bench_support.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "common/folders.h"
#include "common/text.h"

namespace bench {

namespace {
std::filesystem::path& path_slot() {
  static std::filesystem::path p;
  return p;
}
}  // namespace

void set_log_path(std::filesystem::path path) { path_slot() = std::move(path); }
const std::filesystem::path& log_path() { return path_slot(); }

std::shared_ptr<const hs_log_reader::ReferenceData> reference() {
  static const auto ref = [] {
    common::Folders folders;
    folders.resource = BGK_SOURCE_DIR;
    folders.working = BGK_SOURCE_DIR;
    auto data = std::make_shared<const hs_log_reader::ReferenceData>(
        hs_log_reader::ReferenceData::load(folders));
    if (data->card_id_to_name.empty()) {
      std::fprintf(stderr, "bench: no card names under %s/data; names will not resolve\n",
                   BGK_SOURCE_DIR);
    }
    return data;
  }();
  return ref;
}

hs_log_reader::LogReaderOptions reader_options(const std::filesystem::path& path) {
  std::error_code ec;
  auto tmp = std::filesystem::temp_directory_path(ec);
  if (ec) tmp = ".";
  return hs_log_reader::LogReaderOptions{
      .path = path,
      .start_at_end = false,
      .places = hs_log_reader::LogPlaces{},
      .reference = reference(),
      .diag = hs_log_reader::DiagFolders{tmp, tmp},
  };
}

const LogLines& log_lines() {
  static const LogLines lines = [] {
    LogLines out;
    std::ifstream in(log_path(), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + log_path().string());
    std::ostringstream ss;
    ss << in.rdbuf();
    out.text = std::move(ss).str();
    out.bytes = out.text.size();
    std::string_view all(out.text);
    size_t start = 0;
    while (start < all.size()) {
      size_t nl = all.find('\n', start);
      size_t end = nl == std::string_view::npos ? all.size() : nl;
      out.lines.push_back(common::strip_line_end(all.substr(start, end - start)));
      start = end + 1;
    }
    return out;
  }();
  return lines;
}

}  // namespace bench
