// The log tracker's face to the rest of the system: finds the newest Power.log, follows it on a
// background thread, and hands out match snapshots to any thread.
//
// Thread-safety: `snapshot()` may be called from any thread at any time; `start()` and `stop()`
// from the owning thread. The reader lock guards the registry: the tailing thread holds it around
// each parsed line and around the reset of a session swap, `snapshot()` around the whole build.
// `replay_file()` takes no lock and must not run while the thread runs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "hs_log_reader/entity_registry.h"
#include "hs_log_reader/game_state_builder.h"
#include "hs_log_reader/log_places.h"
#include "hs_log_reader/power_log_parser.h"
#include "hs_log_reader/reference_data.h"

namespace hs_log_reader {

inline constexpr const char* READER_VERSION = "1.0.88";

// Logs larger than this are entered at their most recent game start, not read from byte 0.
inline constexpr std::uintmax_t kLargeLogBytes = 50000000;
// How far back from the end the fast search for the latest game start looks.
inline constexpr std::uintmax_t kSeekWindowMb = 60;

struct LogReaderOptions {
  std::optional<std::filesystem::path> path;  // given: pinned to it, never looks for another
  double poll_interval = 0.1;
  bool start_at_end = true;
  double session_recheck_interval = 5.0;
  // Where to look when no path is given, and for session swaps; the machine's places if absent.
  std::optional<LogPlaces> places;
  std::shared_ptr<const ReferenceData> reference;  // loaded from the program's folders if null
  std::optional<DiagFolders> diag;                 // the process's folders if absent
};

// The construction failure when no log is found; its text lists the places searched.
class NoPowerLogError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LogReader {
 public:
  explicit LogReader(LogReaderOptions options = {});
  ~LogReader();
  LogReader(const LogReader&) = delete;
  LogReader& operator=(const LogReader&) = delete;

  void start();
  // Asks the thread to end and waits for it at most 2 seconds.
  void stop();
  std::optional<MatchSnapshot> snapshot();

  // Bytes read so far and the file's size, reported now and then while replaying.
  using Progress = std::function<void(std::uintmax_t done, std::uintmax_t total)>;
  // Parses the whole file from its first line to its last and returns the final snapshot.
  std::optional<MatchSnapshot> replay_file(const std::optional<std::filesystem::path>& path = {},
                                           const Progress& progress = {});
  // Parses the whole file, calling `before_line` before each line is parsed (per-turn captures).
  void replay_lines(const std::filesystem::path& path,
                    const std::function<void(std::string_view line)>& before_line,
                    const Progress& progress = {});

  nlohmann::ordered_json db_info() const;

  const std::filesystem::path& path() const { return path_; }
  bool running() const { return thread_.joinable() && !finished_.load(); }

  EntityRegistry registry;
  PowerLogParser parser{registry};
  std::optional<GameStateBuilder> builder;
  // Called under the reader lock at each snapshot with the registry as parsed so far: the
  // learner of new cards looks at the game's entities there. Set before start().
  std::function<void(const EntityRegistry&)> on_snapshot;

 private:
  void _run(std::stop_token stop);
  // Follows one open file until asked to stop or a read error (false), or until the path is to
  // be opened again (true): a session swap, or the path now names another file.
  bool _tail_one_file(std::stop_token stop, std::FILE* f);
  bool _should_check_session();
  bool _try_swap_session();
  void _parse_locked(std::string_view line);
  // Sleeps, waking at once when stop is requested.
  void _sleep(std::stop_token stop, double seconds);

  std::filesystem::path path_;
  double poll_interval_;
  bool start_at_end_;
  double session_recheck_interval_;
  bool path_pinned_;
  LogPlaces places_;
  std::shared_ptr<const ReferenceData> ref_;

  std::mutex lock_;  // the reader lock
  std::jthread thread_;
  std::atomic<bool> finished_{true};
  std::mutex done_mutex_;
  std::condition_variable done_cv_;
  std::mutex sleep_mutex_;
  std::condition_variable_any sleep_cv_;
  double last_session_check_ = 0.0;
};

// "Could not find Power.log. Searched:" and the places, one per line, and the closing question.
std::string no_power_log_message(const LogPlaces& places);

// Moves the just-opened log `f` (found at `path`) to where following it begins and returns that
// offset: its first byte, or, when `start_at_end` is set and the log is larger than
// kLargeLogBytes, the start of its most recent game, or its end when it has none.
std::uintmax_t _enter_log(std::FILE* f, const std::filesystem::path& path, bool start_at_end);

// The start of the line holding the log's last "CREATE_GAME", searched for in its last
// kSeekWindowMb MB and then in the whole file, and moves `f` there. Prints the NOTE when only the
// whole-file search finds it and the WARNING when neither does. Absent when not found and on a
// file error (silently).
std::optional<std::uintmax_t> _seek_to_recent_create_game(std::FILE* f,
                                                          const std::filesystem::path& path);

}  // namespace hs_log_reader
