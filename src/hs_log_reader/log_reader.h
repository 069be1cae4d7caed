// The log tracker's face to the rest of the system: finds the newest Power.log, follows it on a
// background thread, and hands out match snapshots to any thread.
//
// Thread-safety: `snapshot()`, `waiting()` and `diagnostics()` may be called from any thread at
// any time; `start()` and `stop()` from the owning thread. The reader lock guards the registry,
// the parser and the builder: the tailing thread holds it around each parsed line and around the
// reset of a session swap, `snapshot()` around the whole build. The replays take no lock and
// must not run while the thread runs. Every file, folder, variable and clock is reached through
// the reader's `common::Env`.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/env.h"
#include "common/mutex.h"
#include "common/thread_annotations.h"
#include "hs_log_reader/entity_registry.h"
#include "hs_log_reader/game_state_builder.h"
#include "hs_log_reader/log_places.h"
#include "hs_log_reader/power_log_parser.h"
#include "hs_log_reader/reference_data.h"

namespace hs_log_reader {

inline constexpr const char* READER_VERSION = "1.0.88";

// The longest line kept: the rest of a longer line is dropped up to its line break. Real lines
// are a few kilobytes at most.
inline constexpr size_t kMaxLineBytes = 1 << 20;
// Seconds between two looks for the log while none is there yet.
inline constexpr double kWaitCheckSec = 2.0;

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
  // No log at construction: instead of failing, the thread looks for one every
  // `wait_check_interval` seconds and follows the first it finds.
  bool wait_for_log = false;
  double wait_check_interval = kWaitCheckSec;
  // Pause after the log failed to open or to read, before trying again.
  double retry_interval = 1.0;
  // The game's settings folders whose log.config is checked while waiting; the machine's if
  // absent.
  std::optional<std::vector<std::filesystem::path>> settings_folders;
  // Files, folders, variables and clocks; the machine's when null. Must outlive the reader.
  common::Env* env = nullptr;
};

// While the reader has not yet opened a log: where it looks, and what is wrong with the
// game's log.config (empty when nothing is).
struct WaitingInfo {
  std::string looking_in;
  std::string log_config;
};

// What the reader dropped: lines longer than kMaxLineBytes, cut to that length.
// And how often it has paused: at the end of the log, after a failure, while waiting.
struct ReaderDiagnostics {
  uint64_t overlong_lines = 0;
  uint64_t dropped_bytes = 0;
  uint64_t pauses = 0;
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
  std::optional<MatchSnapshot> snapshot() EXCLUDES(lock_);

  // Bytes read so far and the file's size, reported now and then while replaying.
  using Progress = std::function<void(std::uintmax_t done, std::uintmax_t total)>;
  // Parses the whole file from its first line to its last and returns the final snapshot.
  std::optional<MatchSnapshot> replay_file(const std::optional<std::filesystem::path>& path = {},
                                           const Progress& progress = {});
  // Parses the whole file, calling `before_line` before each line is parsed (per-turn captures).
  void replay_lines(const std::filesystem::path& path,
                    const std::function<void(std::string_view line)>& before_line,
                    const Progress& progress = {});

  nlohmann::ordered_json db_info() const EXCLUDES(status_mu_);

  // Absent once the thread has opened a log (and before it first looked); callable from any
  // thread.
  std::optional<WaitingInfo> waiting() const EXCLUDES(status_mu_);
  // Callable from any thread.
  ReaderDiagnostics diagnostics() const;

  // The log being followed; read it from the owning thread while the thread is stopped.
  const std::filesystem::path& path() const { return path_; }
  bool running() const { return thread_.joinable() && !finished_.load(); }

  // For the replays' callers only (single-threaded, never while the thread runs): the registry
  // as parsed so far, and the snapshot built from it.
  const EntityRegistry& replayed_registry() const NO_THREAD_SAFETY_ANALYSIS { return registry_; }
  EntityRegistry& replayed_registry() NO_THREAD_SAFETY_ANALYSIS { return registry_; }
  std::optional<MatchSnapshot> replayed_snapshot() NO_THREAD_SAFETY_ANALYSIS {
    return builder_->snapshot();
  }

  // Called under the reader lock at each snapshot with the registry as parsed so far: the
  // learner of new cards looks at the game's entities there. Set before start().
  std::function<void(const EntityRegistry&)> on_snapshot;

 private:
  void _run(const std::stop_token& stop);
  // Follows one open file until asked to stop or a read error (false), or until the path is to
  // be opened again (true): a session swap, or the path now names another file.
  bool _tail_one_file(const std::stop_token& stop, common::TailFile& f);
  bool _should_check_session();
  bool _try_swap_session();
  // The log to move to instead of the followed one: the newest session's, when that session
  // is newer than the followed one (or the followed session's folder is gone) and its log has
  // a byte. A missing or unreadable log in the followed session is waited for, never left for
  // an older session.
  std::optional<std::filesystem::path> _replacement_log(std::uintmax_t* size) EXCLUDES(status_mu_);
  void _swap_to(const std::filesystem::path& log, std::uintmax_t size) EXCLUDES(lock_);
  // Looks for a log until one is found (true) or stop is requested (false).
  bool _wait_for_log(const std::stop_token& stop) EXCLUDES(status_mu_);
  // An open failure: printed once until the next success; waiting is reported until the
  // first log is opened.
  void _open_failed(const std::string& error) EXCLUDES(status_mu_);
  void _set_waiting(const std::string& looking_in) EXCLUDES(status_mu_);
  // Whether the open log was rewritten from its start since it was read up to `offset`:
  // its first bytes or the first bytes of the last line read are no longer what they were.
  bool _rewritten(common::TailFile& f, std::uintmax_t offset);
  void _remember_signature(common::TailFile& f, std::uintmax_t offset);
  void _parse_locked(std::string_view line) EXCLUDES(lock_);
  // Parses one line of a replay, which holds no lock (see the header's note).
  void _parse_unlocked(std::string_view line) NO_THREAD_SAFETY_ANALYSIS;
  // Sleeps, waking at once when stop is requested.
  void _sleep(const std::stop_token& stop, double seconds);

  common::Env& env_;
  std::shared_ptr<const ReferenceData> ref_;

  // The reader lock, and what it guards.
  common::Mutex lock_;
  EntityRegistry registry_ GUARDED_BY(lock_);
  PowerLogParser parser_ GUARDED_BY(lock_){registry_};
  std::optional<GameStateBuilder> builder_ GUARDED_BY(lock_);

  // Set at construction; then the thread's own (and the owner's while the thread is stopped).
  std::filesystem::path path_;
  double poll_interval_;
  bool start_at_end_;
  double session_recheck_interval_;
  bool path_pinned_;
  bool wait_for_log_;
  double wait_check_interval_;
  double retry_interval_;
  bool places_from_machine_;
  std::optional<std::vector<std::filesystem::path>> settings_folders_;
  double last_session_check_ = 0.0;

  mutable common::Mutex status_mu_;
  LogPlaces places_ GUARDED_BY(status_mu_);  // changed by the thread while it waits
  std::optional<WaitingInfo> waiting_ GUARDED_BY(status_mu_);

  bool opened_once_ = false;         // the thread's own
  std::string last_open_error_;      // the thread's own
  std::string last_config_problem_;  // the thread's own; printed when it changes
  std::string last_lookup_error_;    // the thread's own; printed when it changes
  bool wait_line_printed_ = false;   // the thread's own

  // The open log's signature (the thread's own): its first bytes, and the first bytes of the
  // last line read with that line's offset.
  std::string head_;
  std::uintmax_t sig_offset_ = 0;
  std::string sig_;
  std::uintmax_t sig_for_offset_ = 0;  // the read offset the line signature was taken at

 public:
  // Shared by the line splitters of the thread and of replays: atomics, no lock.
  struct LineCapStats {
    std::atomic<uint64_t> overlong_lines{0};
    std::atomic<uint64_t> dropped_bytes{0};
    std::atomic<bool> reported{false};
  };

 private:
  LineCapStats cap_stats_;
  std::atomic<uint64_t> pauses_{0};

  std::jthread thread_;
  // Set by the thread as it ends, under done_mutex_ so that stop()'s wait cannot miss it.
  std::atomic<bool> finished_{true};
  std::mutex done_mutex_;
  std::condition_variable done_cv_;
};

// "Could not find Power.log. Searched:" and the places, one per line, and the closing question.
std::string no_power_log_message(const LogPlaces& places);

// Moves the just-opened log `f` (found at `path`) to where following it begins and returns that
// offset: its first byte, or, when `start_at_end` is set and the log is larger than
// kLargeLogBytes, the start of its most recent game, or its end when it has none.
std::uintmax_t _enter_log(common::TailFile& f, const std::filesystem::path& path, bool start_at_end,
                          common::Env& env = common::Env::real());

// The start of the line holding the log's last "CREATE_GAME", searched for in its last
// kSeekWindowMb MB and then in the whole file, and moves `f` there. Prints the NOTE when only the
// whole-file search finds it and the WARNING when neither does. Absent when not found and on a
// file error (silently).
std::optional<std::uintmax_t> _seek_to_recent_create_game(common::TailFile& f,
                                                          const std::filesystem::path& path,
                                                          common::Env& env = common::Env::real());

}  // namespace hs_log_reader
