// Following the log: entering a large log at its latest game, tailing, truncation and session
// swaps, and whole-file replay.
#include "hs_log_reader/log_reader.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#endif

#include "common/console.h"
#include "common/os_text.h"
#include "common/text.h"
#include "hs_log_reader/diagnostic_tracer.h"
#include "hs_log_reader/log_config.h"

namespace hs_log_reader {

namespace fs = std::filesystem;

namespace {

// Whether no byte has its high bit set: such text is valid UTF-8. Nearly every line of a log is
// ASCII, so this is tried before the full check, 16 bytes at a time where SSE2 is at hand.
inline bool all_ascii(std::string_view s) {
  const char* p = s.data();
  const size_t n = s.size();
  size_t i = 0;
#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
  if (n >= 16) {
    __m128i acc = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
      acc = _mm_or_si128(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    }
    acc = _mm_or_si128(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)));
    return _mm_movemask_epi8(acc) == 0;
  }
#endif
  uint64_t acc = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    acc |= w;
  }
  for (; i < n; ++i) acc |= static_cast<unsigned char>(p[i]);
  return (acc & 0x8080808080808080ULL) == 0;
}

// Splits a byte stream into lines; an unfinished last line waits for the rest of its text. A
// line longer than kMaxLineBytes keeps its first kMaxLineBytes; the rest is dropped up to its
// line break and counted, and the memory it took is given back once the line has ended.
class LineSplitter {
 public:
  explicit LineSplitter(LogReader::LineCapStats& stats) : stats_(stats) {}

  template <typename Fn>
  void feed(const char* data, size_t n, Fn&& on_line) {
    size_t start = 0;
    while (start < n) {
      const void* nl = std::memchr(data + start, '\n', n - start);
      if (!nl) break;
      size_t end = static_cast<const char*>(nl) - data;
      if (partial_.empty() && !dropping_) {
        size_t len = end - start;
        if (len > kMaxLineBytes) {
          cut(len - kMaxLineBytes);
          len = kMaxLineBytes;
        }
        emit(std::string_view(data + start, len), on_line);
      } else {
        append(data + start, end - start);
        emit(partial_, on_line);
        release();
      }
      start = end + 1;
    }
    if (start < n) append(data + start, n - start);
  }
  // The unfinished tail as a last line (end of a replayed file).
  template <typename Fn>
  void finish(Fn&& on_line) {
    if (!partial_.empty()) emit(partial_, on_line);
    release();
  }
  void clear() { release(); }

 private:
  static constexpr size_t kKeepCapacity = 64 * 1024;

  void append(const char* p, size_t n) {
    if (dropping_) {
      stats_.dropped_bytes.fetch_add(n, std::memory_order_relaxed);
      return;
    }
    size_t room = kMaxLineBytes - partial_.size();
    if (n <= room) {
      partial_.append(p, n);
      return;
    }
    partial_.append(p, room);
    cut(n - room);
    dropping_ = true;
  }
  void cut(size_t dropped) {
    stats_.overlong_lines.fetch_add(1, std::memory_order_relaxed);
    stats_.dropped_bytes.fetch_add(dropped, std::memory_order_relaxed);
    if (!stats_.reported.exchange(true)) {
      common::console_line(
          "[hs_log_reader] a line longer than 1 MB was cut to its first 1 MB; the rest of it up "
          "to its line break is dropped (further such lines are only counted)");
    }
  }
  // Ends the current line: a string that grew large gives its memory back.
  void release() {
    dropping_ = false;
    if (partial_.capacity() > kKeepCapacity) {
      std::string().swap(partial_);
    } else {
      partial_.clear();
    }
    if (repaired_.capacity() > kKeepCapacity) std::string().swap(repaired_);
  }
  template <typename Fn>
  void emit(std::string_view raw, Fn&& on_line) {
    std::string_view line = common::strip_line_end(raw);
    if (all_ascii(line) || common::is_valid_utf8(line)) {
      on_line(line);
      return;
    }
    repaired_.assign(line);
    common::repair_utf8(repaired_);
    on_line(std::string_view(repaired_));
  }

  LogReader::LineCapStats& stats_;
  std::string partial_;
  std::string repaired_;
  bool dropping_ = false;  // the current line passed the cap; its rest is dropped
};

// Up to `n` bytes of `f` from `offset`, leaving its position as it was; empty on an error.
std::string read_at(common::TailFile& f, std::uintmax_t offset, size_t n) {
  std::string out(n, '\0');
  common::ReadResult r = f.read_at(offset, out.data(), n);
  if (r.error) return {};
  out.resize(r.bytes);
  return out;
}

// Exactly `n` bytes of `f` from `offset` (false on an error or a short read).
bool read_exactly(common::TailFile& f, std::uintmax_t offset, char* out, size_t n) {
  size_t done = 0;
  while (done < n) {
    common::ReadResult r = f.read_at(offset + done, out + done, n - done);
    if (r.error || r.bytes == 0) return false;
    done += r.bytes;
  }
  return true;
}

// How many bytes make a signature: a whole line of the game in nearly every case.
constexpr size_t kSignatureBytes = 512;

std::string join_places(const LogPlaces& lp) {
  std::string out;
  if (lp.file) out = common::path_to_utf8(*lp.file);
  for (const auto& p : lp.places) {
    if (!out.empty()) out += "; ";
    out += common::path_to_utf8(p);
  }
  if (out.empty()) out = "no game folders on this machine (set BGKESTREL_LOG_DIR or pass --log)";
  return out;
}

}  // namespace

std::string no_power_log_message(const LogPlaces& places) {
  std::string msg = "Could not find Power.log. Searched:\n";
  if (places.file) msg += "  " + common::path_to_utf8(*places.file) + "\n";
  for (const auto& p : places.places) msg += "  " + common::path_to_utf8(p) + "\n";
  if (!places.file && places.places.empty()) {
    msg += "  (no game folders on this machine; set BGKESTREL_LOG_DIR or pass --log)\n";
  }
  msg += "Has Hearthstone been launched with Power logging enabled?";
  return msg;
}

LogReader::LogReader(LogReaderOptions o)
    : env_(o.env ? *o.env : common::Env::real()),
      ref_(std::move(o.reference)),
      poll_interval_(o.poll_interval),
      start_at_end_(o.start_at_end),
      session_recheck_interval_(o.session_recheck_interval),
      path_pinned_(o.path.has_value()),
      wait_for_log_(o.wait_for_log),
      wait_check_interval_(o.wait_check_interval),
      retry_interval_(o.retry_interval),
      places_from_machine_(!o.places),
      settings_folders_(std::move(o.settings_folders)),
      places_(o.places ? std::move(*o.places) : default_log_places({}, env_)) {
  if (!ref_) {
    ref_ =
        std::make_shared<const ReferenceData>(ReferenceData::load(common::Folders::from_process()));
  }
  DiagFolders diag;
  if (o.diag) {
    diag = *o.diag;
  } else {
    auto folders = common::Folders::from_process();
    diag = {folders.working, folders.resource};
  }
  builder_.emplace(registry_, ref_,
                   std::make_shared<DiagnosticTracer>(common::DiagSwitches::from_env(env_),
                                                      std::move(diag), env_));
  if (o.path) {
    path_ = *o.path;
  } else {
    auto found = find_latest_power_log(places_, env_);
    if (found) {
      path_ = *found;
    } else if (!wait_for_log_) {
      throw NoPowerLogError(no_power_log_message(places_));
    }
  }
}

LogReader::~LogReader() {
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
}

void LogReader::start() {
  if (thread_.joinable()) {
    if (!finished_.load()) return;
    thread_.join();
  }
  finished_.store(false);
  thread_ = std::jthread([this](const std::stop_token& st) {
    _run(st);
    {
      std::lock_guard<std::mutex> g(done_mutex_);
      finished_.store(true);
    }
    done_cv_.notify_all();
  });
}

void LogReader::stop() {
  if (!thread_.joinable()) return;
  // The thread's sleeps end at once on the stop request.
  thread_.request_stop();
  std::unique_lock<std::mutex> g(done_mutex_);
  bool done = done_cv_.wait_for(g, std::chrono::seconds(2), [&] { return finished_.load(); });
  g.unlock();
  if (done) thread_.join();
}

std::optional<MatchSnapshot> LogReader::snapshot() {
  common::MutexLock g(lock_);
  if (on_snapshot) on_snapshot(registry_);
  return builder_->snapshot();
}

std::optional<WaitingInfo> LogReader::waiting() const {
  common::MutexLock g(status_mu_);
  return waiting_;
}

ReaderDiagnostics LogReader::diagnostics() const {
  return {cap_stats_.overlong_lines.load(std::memory_order_relaxed),
          cap_stats_.dropped_bytes.load(std::memory_order_relaxed),
          pauses_.load(std::memory_order_relaxed)};
}

void LogReader::_parse_locked(std::string_view line) {
  common::MutexLock g(lock_);
  parser_.parse_line(line);
}

void LogReader::_parse_unlocked(std::string_view line) { parser_.parse_line(line); }

void LogReader::_sleep(const std::stop_token& stop, double seconds) {
  env_.sleep_for(seconds, stop);
  pauses_.fetch_add(1, std::memory_order_relaxed);
}

void LogReader::_set_waiting(const std::string& looking_in) {
  if (opened_once_) return;
  std::string problem = log_config_problem(
      settings_folders_ ? *settings_folders_ : game_settings_folders({}, env_), env_);
  if (problem != last_config_problem_) {
    if (!problem.empty()) common::console_line("[hs_log_reader] " + problem);
    last_config_problem_ = problem;
  }
  common::MutexLock g(status_mu_);
  waiting_ = WaitingInfo{looking_in, problem};
}

void LogReader::_open_failed(const std::string& error) {
  std::string line =
      "[hs_log_reader] open failed for " + common::path_to_utf8(path_) + ": " + error;
  if (line != last_open_error_) {
    common::console_line(line);
    last_open_error_ = line;
  }
  _set_waiting(common::path_to_utf8(path_));
}

bool LogReader::_wait_for_log(const std::stop_token& stop) {
  while (!stop.stop_requested()) {
    LogPlaces places;
    if (places_from_machine_) {
      // Prefixes made after the start (a first launch through Proton) are searched too.
      places = default_log_places({}, env_);
      common::MutexLock g(status_mu_);
      places_ = places;
    } else {
      common::MutexLock g(status_mu_);
      places = places_;
    }
    if (auto found = find_latest_power_log(places, env_)) {
      path_ = *found;
      common::console_line("[hs_log_reader] found " + common::path_to_utf8(path_));
      return true;
    }
    std::string looking_in = join_places(places);
    if (!wait_line_printed_) {
      char every[32];
      std::snprintf(every, sizeof every, "%g", wait_check_interval_);
      bool none = !places.file && places.places.empty();
      common::console_line(std::string("[hs_log_reader] waiting for the game: no Power.log yet") +
                           (none ? " and " : "; looking in ") + looking_in +
                           (none ? "; looking again every " : " every ") + every + " s");
      wait_line_printed_ = true;
    }
    _set_waiting(looking_in);
    _sleep(stop, wait_check_interval_);
  }
  return false;
}

void LogReader::_run(const std::stop_token& stop) {
  while (!stop.stop_requested()) {
    if (path_.empty() && !_wait_for_log(stop)) return;
    // A device or a pipe would be read for ever: only a regular file is a log.
    common::FileKind kind = env_.kind(path_);
    std::unique_ptr<common::TailFile> f;
    std::string error;
    if (kind == common::FileKind::directory || kind == common::FileKind::other) {
      error = "not a regular file";
    } else {
      f = env_.open_for_tail(path_, &error);
    }
    if (!f) {
      _open_failed(error);
      _sleep(stop, retry_interval_);
      if (!path_pinned_ && !stop.stop_requested()) {
        std::uintmax_t size = 0;
        if (auto next = _replacement_log(&size)) _swap_to(*next, size);
      }
      continue;
    }
    last_open_error_.clear();
    if (!opened_once_) {
      opened_once_ = true;
      common::MutexLock g(status_mu_);
      waiting_.reset();
    }
    _tail_one_file(stop, *f);
  }
}

bool LogReader::_tail_one_file(const std::stop_token& stop, common::TailFile& f) {
  LineSplitter splitter(cap_stats_);
  std::vector<char> buf(1 << 16);
  std::uintmax_t offset = _enter_log(f, path_, start_at_end_, env_);
  head_.clear();
  sig_.clear();
  bool read_since_check = true;
  while (!stop.stop_requested()) {
    common::ReadResult got = f.read(buf.data(), buf.size());
    if (got.bytes > 0) {
      offset += got.bytes;
      read_since_check = true;
      splitter.feed(buf.data(), got.bytes, [&](std::string_view line) { _parse_locked(line); });
      continue;
    }
    if (got.error) {
      common::console_line("[hs_log_reader] open failed for " + common::path_to_utf8(path_) + ": " +
                           *got.error);
      _sleep(stop, retry_interval_);
      if (!path_pinned_) {
        std::uintmax_t size = 0;
        if (auto next = _replacement_log(&size)) _swap_to(*next, size);
      }
      return false;
    }
    if (read_since_check) {
      _remember_signature(f, offset);
      read_since_check = false;
    }
    _sleep(stop, poll_interval_);
    if (stop.stop_requested()) return false;
    // The log was deleted and written anew, or replaced: open what the path names now. The
    // registry keeps its state, as it does for a truncated log.
    if (!f.still_named_by(path_)) return true;
    auto size = env_.file_size(path_);
    // Truncated, or rewritten from its start and already longer than what was read (a new
    // game written within one poll): read it again from its start; the registry keeps its
    // state until the next game start.
    if ((size && *size < offset) || _rewritten(f, offset)) {
      f.seek(0);
      offset = 0;
      splitter.clear();
      head_.clear();
      sig_.clear();
      read_since_check = true;
      continue;
    }
    if (_should_check_session() && _try_swap_session()) return true;
  }
  return false;
}

void LogReader::_remember_signature(common::TailFile& f, std::uintmax_t offset) {
  if (head_.size() < kSignatureBytes) {
    head_ = read_at(f, 0, static_cast<size_t>(std::min<std::uintmax_t>(kSignatureBytes, offset)));
  }
  // The start of the last line read: after the last line feed before the final byte.
  constexpr size_t kBack = 4096;
  std::uintmax_t from = offset > kBack ? offset - kBack : 0;
  std::string tail = read_at(f, from, static_cast<size_t>(offset - from));
  if (tail.size() != offset - from) {
    sig_.clear();
    return;
  }
  size_t body_end = tail.size();
  if (body_end > 0 && tail[body_end - 1] == '\n') --body_end;
  size_t nl = body_end == 0 ? std::string::npos : tail.rfind('\n', body_end - 1);
  size_t line_start = nl == std::string::npos ? 0 : nl + 1;
  if (nl == std::string::npos && from > 0) {
    // A line longer than the look back: its last bytes stand in for its start.
    line_start = tail.size() > kSignatureBytes ? tail.size() - kSignatureBytes : 0;
  }
  sig_offset_ = from + line_start;
  sig_ = tail.substr(line_start, kSignatureBytes);
  sig_for_offset_ = offset;
}

bool LogReader::_rewritten(common::TailFile& f, std::uintmax_t offset) {
  // Bytes that cannot be read now tell nothing: a shorter file is caught by its size.
  auto differs = [&](std::uintmax_t at, const std::string& expected) {
    if (expected.empty()) return false;
    std::string now = read_at(f, at, expected.size());
    return now.size() == expected.size() && now != expected;
  };
  if (differs(0, head_)) return true;
  return sig_for_offset_ <= offset && differs(sig_offset_, sig_);
}

bool LogReader::_should_check_session() {
  if (path_pinned_ || session_recheck_interval_ <= 0) return false;
  double now = env_.monotonic_seconds();
  if (now - last_session_check_ < session_recheck_interval_) return false;
  last_session_check_ = now;
  return true;
}

std::optional<fs::path> LogReader::_replacement_log(std::uintmax_t* size) {
  LogPlaces places;
  {
    common::MutexLock g(status_mu_);
    places = places_;
  }
  std::optional<fs::path> latest;
  try {
    latest = find_latest_power_log(places, env_);
  } catch (const std::exception& e) {
    // A failed look counts as no newer session; the next check looks again. Said once per
    // kind of failure.
    std::string line =
        std::string("[hs_log_reader] looking for a newer session failed: ") + e.what();
    if (line != last_lookup_error_) common::console_line(line);
    last_lookup_error_ = line;
    return std::nullopt;
  }
  if (!latest || *latest == path_) return std::nullopt;
  bool followed_session_exists = !path_.empty() && env_.is_directory(path_.parent_path());
  if (followed_session_exists && !is_newer_session(*latest, path_)) return std::nullopt;
  auto n = env_.file_size(*latest);
  if (!n || *n == 0) return std::nullopt;
  *size = *n;
  return latest;
}

void LogReader::_swap_to(const fs::path& log, std::uintmax_t size) {
  common::console_line("[hs_log_reader] session swap: " + common::path_to_utf8(path_));
  common::console_line("[hs_log_reader]            -> " + common::path_to_utf8(log) + "  (" +
                       std::to_string(size) + " bytes)");
  {
    common::MutexLock g(lock_);
    registry_.reset_game();
    parser_._current_entity_id.reset();  // no tag line of the new log joins an old block
  }
  path_ = log;
  last_open_error_.clear();
}

bool LogReader::_try_swap_session() {
  std::uintmax_t size = 0;
  auto next = _replacement_log(&size);
  if (!next) return false;
  _swap_to(*next, size);
  return true;
}

std::uintmax_t _enter_log(common::TailFile& f, const fs::path& path, bool start_at_end,
                          common::Env& env) {
  auto size = env.file_size(path);
  if (!start_at_end || !size || *size <= kLargeLogBytes) {
    f.seek(0);
    return 0;
  }
  if (auto at = _seek_to_recent_create_game(f, path, env)) return *at;
  f.seek(*size);
  return *size;
}

std::optional<std::uintmax_t> _seek_to_recent_create_game(common::TailFile& f, const fs::path& path,
                                                          common::Env& env) {
  // Searched backwards in chunks, so even the whole-file fallback holds little in memory.
  auto size_opt = env.file_size(path);
  if (!size_opt) return std::nullopt;
  const std::uintmax_t size = *size_opt;
  const std::uintmax_t window = std::min<std::uintmax_t>(kSeekWindowMb * 1024 * 1024, size);
  constexpr std::string_view kNeedle = "CREATE_GAME";
  constexpr size_t kChunk = 1 << 20;
  std::vector<char> buf(kChunk + kNeedle.size());
  std::uintmax_t end = size;
  size_t carry = 0;  // bytes of the next chunk kept so a needle across chunks is found
  std::optional<std::uintmax_t> hit;
  bool beyond_window = false;
  while (end > 0 && !hit) {
    size_t n = static_cast<size_t>(std::min<std::uintmax_t>(kChunk, end));
    std::uintmax_t start = end - n;
    std::memmove(buf.data() + n, buf.data(), carry);
    if (!read_exactly(f, start, buf.data(), n)) return std::nullopt;
    std::string_view hay(buf.data(), n + carry);
    size_t at = hay.rfind(kNeedle);
    if (at != std::string_view::npos) {
      // A hit that starts before the window belongs to the fallback search.
      hit = start + at;
      beyond_window = *hit < size - window;
    }
    carry = std::min(kNeedle.size() - 1, n);
    end = start;
  }
  if (!hit) {
    common::console_line(
        "[hs_log_reader] WARNING: no CREATE_GAME found even after searching the ENTIRE file (" +
        common::path_to_utf8(path) +
        ") — falling back to seek-to-end. This match's hero/board/turn data will likely be "
        "blank all game.");
    return std::nullopt;
  }
  if (beyond_window) {
    common::console_line(
        "[hs_log_reader] NOTE: needed the full-file fallback search to find CREATE_GAME — the "
        "fast " +
        std::to_string(kSeekWindowMb) +
        "MB window missed it this time (session log has grown past that). Found it, no data "
        "loss, just slower than usual this one time.");
  }
  // The start of the line that holds it; the window's first byte when no line feed precedes it.
  std::uintmax_t floor = beyond_window ? 0 : size - window;
  std::uintmax_t line_start = floor;
  std::uintmax_t pos = *hit;
  while (pos > floor) {
    size_t n = static_cast<size_t>(std::min<std::uintmax_t>(kChunk, pos - floor));
    if (!read_exactly(f, pos - n, buf.data(), n)) return std::nullopt;
    const void* nl = nullptr;
    for (size_t i = n; i > 0; --i) {
      if (buf[i - 1] == '\n') {
        nl = &buf[i - 1];
        break;
      }
    }
    if (nl) {
      line_start = pos - n + (static_cast<const char*>(nl) - buf.data()) + 1;
      break;
    }
    pos -= n;
  }
  f.seek(line_start);
  return line_start;
}

void LogReader::replay_lines(const fs::path& path,
                             const std::function<void(std::string_view)>& before_line,
                             const Progress& progress) {
  std::unique_ptr<common::TailFile> f = env_.open_for_tail(path, nullptr);
  if (!f) return;
  std::uintmax_t total = env_.file_size(path).value_or(0);
  std::uintmax_t done = 0;
  LineSplitter splitter(cap_stats_);
  std::vector<char> buf(1 << 20);
  auto on_line = [&](std::string_view line) {
    if (before_line) before_line(line);
    _parse_unlocked(line);
  };
  for (;;) {
    common::ReadResult got = f->read(buf.data(), buf.size());
    if (got.bytes == 0) break;
    splitter.feed(buf.data(), got.bytes, on_line);
    done += got.bytes;
    if (progress) progress(done, total);
  }
  splitter.finish(on_line);
}

std::optional<MatchSnapshot> LogReader::replay_file(const std::optional<fs::path>& path,
                                                    const Progress& progress) {
  replay_lines(path.value_or(path_), {}, progress);
  return replayed_snapshot();
}

nlohmann::ordered_json LogReader::db_info() const {
  LogPlaces places;
  {
    common::MutexLock g(status_mu_);
    places = places_;
  }
  auto latest = find_latest_power_log(places, env_);
  return nlohmann::ordered_json{
      {"card_id_lookup_size", ref_->card_id_to_name.size()},
      {"hero_id_lookup_size", ref_->hero_id_to_name.size()},
      {"default_log_path",
       latest ? nlohmann::ordered_json(latest->string()) : nlohmann::ordered_json(nullptr)}};
}

}  // namespace hs_log_reader
