// The log tracker's command line, with its fixed texts.
#include "hs_log_reader/reader_cli.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "common/console.h"
#include "common/os_text.h"
#include "hs_log_reader/log_reader.h"

#ifdef _WIN32
#include <io.h>
// The two platforms name the same calls differently. They serve to tell whether standard error is
// a terminal.
#define BGK_ISATTY _isatty
#define BGK_FILENO _fileno
#else
#include <unistd.h>
#define BGK_ISATTY isatty
#define BGK_FILENO fileno
#endif

namespace hs_log_reader {

namespace {

// Set by the signal handler and polled by the live loop. The handler does no more than store this
// flag, since little else may be done inside a signal handler.
std::atomic<bool> g_interrupted{false};
extern "C" void on_interrupt(int) { g_interrupted.store(true); }

// Redraws one line in place through the carriage return and ends it once `done` reaches `total`.
// With 45 of 100 bytes read, 45 * 30 / 100 gives 13 filled cells and 17 dashes. A zero total
// returns early, as it would divide by zero.
void progress_bar(std::uintmax_t done, std::uintmax_t total) {
  if (total == 0) return;
  int pct = static_cast<int>(done * 100 / total);
  int filled = pct * 30 / 100;
  std::string bar(static_cast<size_t>(filled), '#');
  // Pads a short bar, and also cuts one that passes 30 cells when `done` exceeds `total`: 110 of
  // 100 gives 33 cells, cut to 30.
  bar.resize(30, '-');
  std::fprintf(stderr, "\r  [%s] %3d%%", bar.c_str(), pct);
  if (done >= total) std::fprintf(stderr, "\n");
  std::fflush(stderr);
}

}  // namespace

// Strings come out without JSON quotes and other values as JSON. The first element alone decides
// whether an array is listed as minions, so an empty array prints as [].
std::string plain_value(const nlohmann::ordered_json& v) {
  if (v.is_string()) return v.get<std::string>();
  // Boards and hands read best as "Name atk/hp" with their keywords.
  if (v.is_array() && !v.empty() && v.front().is_object() && v.front().contains("atk")) {
    std::string out = "[";
    for (const auto& e : v) {
      // More than the opening bracket means an item is already written and needs a separator.
      if (out.size() > 1) out += ", ";
      out += e.value("name", "?") + " " + std::to_string(e.value("atk", 0)) + "/" +
             std::to_string(e.value("hp", 0));
      for (const char* k :
           {"divine_shield", "taunt", "poisonous", "venomous", "reborn", "magnetic", "windfury"}) {
        if (e.value(k, false)) out += std::string(" ") + k;
      }
    }
    return out + "]";
  }
  return v.dump();
}

// The snapshot's JSON supplies both sections, in its own key order. If it has no "_meta", indexing
// adds a null there and the second heading stands alone.
std::vector<std::string> final_state_lines(const MatchSnapshot& s) {
  std::vector<std::string> out;
  auto j = s.to_json();
  out.push_back("  === FINAL STATE ===");
  for (const auto& [k, v] : j.items()) {
    if (k.starts_with("_")) continue;
    out.push_back("  " + k + ": " + plain_value(v));
  }
  out.push_back("  === META ===");
  for (const auto& [k, v] : j["_meta"].items())
    out.push_back("  _meta." + k + ": " + plain_value(v));
  return out;
}

namespace {

constexpr const char* kUsage = "usage: hs_log_reader [--log PATH] [--replay [LOG]]";

// A usage or input error: one line on standard error, exit status 2.
int refuse(const std::string& message) {
  std::fprintf(stderr, "hs_log_reader: %s\n", message.c_str());
  return 2;
}

// Why `path` cannot be replayed, or empty when it can.
std::string replay_problem(const std::filesystem::path& path) {
  std::error_code ec;
  // The error-code form does not throw, and status follows links, so a link to a regular file
  // passes.
  auto st = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(st)) return "no such log file: " + common::path_to_utf8(path);
  if (std::filesystem::is_directory(st))
    return common::path_to_utf8(path) + " is a directory, not a log file";
  if (!std::filesystem::is_regular_file(st))
    return common::path_to_utf8(path) + " is not a regular file";
  return "";
}

}  // namespace

// Returns 0 after a replay or a stopped live run, 1 when a replay finds no log, and 2 for bad
// arguments or an unusable replay path.
int run_reader_cli(const std::vector<std::string>& raw_args) {
  // "--log PATH" is a setting, allowed anywhere; "--replay" takes the log that follows it.
  std::optional<std::filesystem::path> log_setting;
  bool replay = false;
  std::optional<std::filesystem::path> replay_log;
  for (size_t i = 0; i < raw_args.size(); ++i) {
    const std::string& a = raw_args[i];
    if (a == "--log") {
      if (i + 1 >= raw_args.size()) return refuse(std::string("--log needs a PATH; ") + kUsage);
      // The next word is taken as the path whatever it looks like, and a later --log replaces an
      // earlier one.
      log_setting = common::path_from_utf8(raw_args[++i]);
    } else if (a == "--replay" && !replay) {
      replay = true;
      // A following option is not taken as the log: "--replay --log X" leaves `replay_log` absent
      // and X goes to the setting.
      if (i + 1 < raw_args.size() && !raw_args[i + 1].starts_with("--"))
        replay_log = common::path_from_utf8(raw_args[++i]);
    } else {
      return refuse("unknown argument '" + a + "'; " + kUsage);
    }
  }
  // Checked before the reference data is loaded, so a wrong path is refused before the banner.
  if (replay_log) {
    if (auto problem = replay_problem(*replay_log); !problem.empty()) return refuse(problem);
  }
  LogPlaces places = default_log_places(log_setting);
  auto ref =
      std::make_shared<const ReferenceData>(ReferenceData::load(common::Folders::from_process()));
  auto latest = find_latest_power_log(places);

  common::console_line("BG Kestrel — Power.log Reader  v1.0.5");
  common::console_line("");
  common::console_line("  Card ID lookup entries: " + std::to_string(ref->card_id_to_name.size()));
  common::console_line("  Hero ID lookup entries: " + std::to_string(ref->hero_id_to_name.size()));
  common::console_line("  Latest Power.log:       " +
                       (latest ? common::path_to_utf8(*latest) : "None"));
  common::console_line("");
  if (replay) {
    // A log given outright is replayed whether or not the game's places hold one.
    if (!replay_log && !latest) {
      common::console_line("  No Power.log found. Has Hearthstone been launched?");
      return 1;
    }
    std::filesystem::path path = replay_log ? *replay_log : *latest;
    // A log found by the search has not been checked yet.
    if (auto problem = replay_problem(path); !problem.empty()) return refuse(problem);
    common::console_line("  Replay mode: reading " + common::path_to_utf8(path) + " end-to-end...");
    LogReaderOptions o;
    o.path = path;
    o.start_at_end = false;
    o.places = places;
    o.reference = ref;
    LogReader reader(o);
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    // The bar needs a known size above kLargeLogBytes and a terminal, so redirected output gets no
    // redraws.
    bool show_progress = !ec && size > kLargeLogBytes && BGK_ISATTY(BGK_FILENO(stderr));
    auto snap = reader.replay_file(
        path, show_progress ? LogReader::Progress(progress_bar) : LogReader::Progress());
    if (!snap) {
      common::console_line("  No state available (hero not detected).");
    } else {
      for (const auto& l : final_state_lines(*snap)) common::console_line(l);
    }
    auto d = reader.diagnostics();
    if (d.overlong_lines > 0) {
      common::console_line("  Lines cut at 1 MB: " + std::to_string(d.overlong_lines) + " (" +
                           std::to_string(d.dropped_bytes) + " bytes dropped)");
    }
    return 0;
  }

  common::console_line("  Live mode: tailing log. Press Ctrl+C to exit.");
  // Started before the game, it waits for the log to appear.
  LogReaderOptions o;
  // No path is set, so the reader is not pinned and can move on to a newer session's log.
  o.places = places;
  o.reference = ref;
  o.wait_for_log = true;
  LogReader reader(o);
  reader.start();
  // From here Ctrl+C sets the flag instead of ending the process, so the loop can finish and
  // stop() runs.
  std::signal(SIGINT, on_interrupt);
  auto next = std::chrono::steady_clock::now();
  while (!g_interrupted.load()) {
    if (std::chrono::steady_clock::now() >= next) {
      // Counted from the due time, not from now, so small delays do not add up.
      next += std::chrono::seconds(2);
      if (auto s = reader.snapshot()) {
        std::string phase = s->phase.empty() ? "?" : s->phase;
        // Pads the phase to at least 7 characters, so a shorter one overwrites what a longer one
        // left: "?" gets six spaces.
        phase.resize(std::max<size_t>(phase.size(), 7), ' ');
        common::console_raw("\r  Turn " + std::to_string(s->turn) + "  T" +
                            std::to_string(s->tavern_tier) + "  ♥" + std::to_string(s->health) +
                            "  💰" + std::to_string(s->gold) + "  phase=" + phase +
                            "  board=" + std::to_string(s->board.size()) +
                            "  shop=" + std::to_string(s->shop.size()));
      }
    }
    // Short beside the two-second refresh, so that an interrupt is noticed quickly.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  reader.stop();
  common::console_line("");
  common::console_line("  Stopped.");
  return 0;
}

}  // namespace hs_log_reader
