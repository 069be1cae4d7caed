// Following the log: entering a large log at its latest game, tailing, truncation and session
// swaps, and whole-file replay.
#include "hs_log_reader/log_reader.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#endif

#include "common/console.h"
#include "common/os_text.h"
#include "common/text.h"

namespace hs_log_reader {

namespace fs = std::filesystem;

namespace {

double monotonic_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::optional<std::uintmax_t> file_size_of(const fs::path& p) {
  std::error_code ec;
  auto n = fs::file_size(p, ec);
  if (ec) return std::nullopt;
  return n;
}

std::FILE* open_binary(const fs::path& p) {
#ifdef _WIN32
  return _wfopen(p.c_str(), L"rb");
#else
  return std::fopen(p.c_str(), "rb");
#endif
}

bool seek_to(std::FILE* f, std::uintmax_t off) {
#ifdef _WIN32
  return _fseeki64(f, static_cast<long long>(off), SEEK_SET) == 0;
#else
  return fseeko(f, static_cast<off_t>(off), SEEK_SET) == 0;
#endif
}

// Whether `path` still names the file open as `f`. A missing path counts as the same file: the
// writer may still be appending to the file it has open. On Windows an open log can be neither
// deleted nor replaced, so the question does not arise there.
bool still_names_open_file(std::FILE* f, const fs::path& path) {
#ifdef _WIN32
  (void)f;
  (void)path;
  return true;
#else
  struct stat open_st {};
  struct stat path_st {};
  if (fstat(fileno(f), &open_st) != 0 || stat(path.c_str(), &path_st) != 0) return true;
  return open_st.st_dev == path_st.st_dev && open_st.st_ino == path_st.st_ino;
#endif
}

std::string error_text(int err) { return std::generic_category().message(err); }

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

// Splits a byte stream into lines; an unfinished last line waits for the rest of its text.
class LineSplitter {
 public:
  template <typename Fn>
  void feed(const char* data, size_t n, Fn&& on_line) {
    size_t start = 0;
    while (start < n) {
      const void* nl = std::memchr(data + start, '\n', n - start);
      if (!nl) break;
      size_t end = static_cast<const char*>(nl) - data;
      if (partial_.empty()) {
        emit(std::string_view(data + start, end - start), on_line);
      } else {
        partial_.append(data + start, end - start);
        emit(partial_, on_line);
        partial_.clear();
      }
      start = end + 1;
    }
    if (start < n) partial_.append(data + start, n - start);
  }
  // The unfinished tail as a last line (end of a replayed file).
  template <typename Fn>
  void finish(Fn&& on_line) {
    if (!partial_.empty()) emit(partial_, on_line);
    partial_.clear();
  }
  void clear() { partial_.clear(); }

 private:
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

  std::string partial_;
  std::string repaired_;
};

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
    : poll_interval_(o.poll_interval),
      start_at_end_(o.start_at_end),
      session_recheck_interval_(o.session_recheck_interval),
      path_pinned_(o.path.has_value()),
      places_(o.places ? std::move(*o.places) : default_log_places()),
      ref_(std::move(o.reference)) {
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
  builder.emplace(registry, ref_, diag);
  if (o.path) {
    path_ = *o.path;
  } else {
    auto found = find_latest_power_log(places_);
    if (!found) throw NoPowerLogError(no_power_log_message(places_));
    path_ = *found;
  }
}

LogReader::~LogReader() {
  if (thread_.joinable()) {
    thread_.request_stop();
    sleep_cv_.notify_all();
    thread_.join();
  }
}

void LogReader::start() {
  if (thread_.joinable()) {
    if (!finished_.load()) return;
    thread_.join();
  }
  finished_.store(false);
  thread_ = std::jthread([this](std::stop_token st) {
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
  thread_.request_stop();
  sleep_cv_.notify_all();
  std::unique_lock<std::mutex> g(done_mutex_);
  bool done = done_cv_.wait_for(g, std::chrono::seconds(2), [&] { return finished_.load(); });
  g.unlock();
  if (done) thread_.join();
}

std::optional<MatchSnapshot> LogReader::snapshot() {
  std::lock_guard<std::mutex> g(lock_);
  return builder->snapshot();
}

void LogReader::_parse_locked(std::string_view line) {
  std::lock_guard<std::mutex> g(lock_);
  parser.parse_line(line);
}

void LogReader::_sleep(std::stop_token stop, double seconds) {
  std::unique_lock<std::mutex> g(sleep_mutex_);
  sleep_cv_.wait_for(g, stop, std::chrono::duration<double>(seconds), [] { return false; });
}

void LogReader::_run(std::stop_token stop) {
  while (!stop.stop_requested()) {
    errno = 0;
    std::FILE* f = open_binary(path_);
    if (f == nullptr) {
      common::console_line("[hs_log_reader] open failed for " + common::path_to_utf8(path_) + ": " +
                           error_text(errno));
      _sleep(stop, 1.0);
      if (!path_pinned_) {
        if (auto latest = find_latest_power_log(places_)) path_ = *latest;
      }
      continue;
    }
    _enter_log(f, path_, start_at_end_);
    _tail_one_file(stop, f);
    std::fclose(f);
  }
}

bool LogReader::_tail_one_file(std::stop_token stop, std::FILE* f) {
  LineSplitter splitter;
  std::vector<char> buf(1 << 16);
  while (!stop.stop_requested()) {
    size_t n = std::fread(buf.data(), 1, buf.size(), f);
    if (n > 0) {
      splitter.feed(buf.data(), n, [&](std::string_view line) { _parse_locked(line); });
      continue;
    }
    if (std::ferror(f)) {
      common::console_line("[hs_log_reader] open failed for " + common::path_to_utf8(path_) + ": " +
                           error_text(errno));
      _sleep(stop, 1.0);
      if (!path_pinned_) {
        if (auto latest = find_latest_power_log(places_)) path_ = *latest;
      }
      return false;
    }
    std::clearerr(f);
    _sleep(stop, poll_interval_);
    if (stop.stop_requested()) return false;
    // The log was deleted and written anew, or replaced: open what the path names now. The
    // registry keeps its state, as it does for a truncated log.
    if (!still_names_open_file(f, path_)) return true;
#ifdef _WIN32
    long long pos = _ftelli64(f);
#else
    long long pos = ftello(f);
#endif
    if (auto size = file_size_of(path_);
        size && pos >= 0 && *size < static_cast<std::uintmax_t>(pos)) {
      // The log was truncated: read it again from its start; the registry keeps its state.
      seek_to(f, 0);
      splitter.clear();
    }
    if (_should_check_session() && _try_swap_session()) return true;
  }
  return false;
}

bool LogReader::_should_check_session() {
  if (path_pinned_ || session_recheck_interval_ <= 0) return false;
  double now = monotonic_seconds();
  if (now - last_session_check_ < session_recheck_interval_) return false;
  last_session_check_ = now;
  return true;
}

bool LogReader::_try_swap_session() {
  std::optional<fs::path> latest;
  try {
    latest = find_latest_power_log(places_);
  } catch (...) {
    return false;
  }
  if (!latest || *latest == path_) return false;
  auto size = file_size_of(*latest);
  if (!size || *size == 0) return false;
  common::console_line("[hs_log_reader] session swap: " + common::path_to_utf8(path_));
  common::console_line("[hs_log_reader]            -> " + latest->string() + "  (" +
                       std::to_string(*size) + " bytes)");
  {
    std::lock_guard<std::mutex> g(lock_);
    registry.reset_game();
    parser._current_entity_id.reset();  // no tag line of the new log joins an old block
  }
  path_ = *latest;
  return true;
}

std::uintmax_t _enter_log(std::FILE* f, const fs::path& path, bool start_at_end) {
  auto size = file_size_of(path);
  if (!start_at_end || !size || *size <= kLargeLogBytes) {
    seek_to(f, 0);
    return 0;
  }
  if (auto at = _seek_to_recent_create_game(f, path)) return *at;
  seek_to(f, *size);
  return *size;
}

std::optional<std::uintmax_t> _seek_to_recent_create_game(std::FILE* f, const fs::path& path) {
  // Searched backwards in chunks, so even the whole-file fallback holds little in memory.
  auto size_opt = file_size_of(path);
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
    if (!seek_to(f, start) || std::fread(buf.data(), 1, n, f) != n) return std::nullopt;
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
    if (!seek_to(f, pos - n) || std::fread(buf.data(), 1, n, f) != n) return std::nullopt;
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
  if (!seek_to(f, line_start)) return std::nullopt;
  return line_start;
}

void LogReader::replay_lines(const fs::path& path,
                             const std::function<void(std::string_view)>& before_line,
                             const Progress& progress) {
  std::FILE* f = open_binary(path);
  if (f == nullptr) return;
  std::uintmax_t total = file_size_of(path).value_or(0);
  std::uintmax_t done = 0;
  LineSplitter splitter;
  std::vector<char> buf(1 << 20);
  auto on_line = [&](std::string_view line) {
    if (before_line) before_line(line);
    parser.parse_line(line);
  };
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) {
    splitter.feed(buf.data(), n, on_line);
    done += n;
    if (progress) progress(done, total);
  }
  splitter.finish(on_line);
  std::fclose(f);
}

std::optional<MatchSnapshot> LogReader::replay_file(const std::optional<fs::path>& path,
                                                    const Progress& progress) {
  replay_lines(path.value_or(path_), {}, progress);
  return builder->snapshot();
}

nlohmann::ordered_json LogReader::db_info() const {
  auto latest = find_latest_power_log(places_);
  return nlohmann::ordered_json{
      {"card_id_lookup_size", ref_->card_id_to_name.size()},
      {"hero_id_lookup_size", ref_->hero_id_to_name.size()},
      {"default_log_path",
       latest ? nlohmann::ordered_json(latest->string()) : nlohmann::ordered_json(nullptr)}};
}

}  // namespace hs_log_reader
