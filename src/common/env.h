// The operating system as the program sees it: files, folders, environment variables and the
// clock, behind one seam. The real one is `Env::real()` (env_posix.cpp or env_windows.cpp,
// chosen by the build); tests hand the code under test an in-memory one instead.
//
// Thread-safety: every member of the real Env may be called from any thread. A `TailFile` is
// used by one thread at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace common {

// What a path names.
enum class FileKind { missing, regular, directory, other };

// One positional read: the bytes read (0 at the end of the file), or the system's message.
struct ReadResult {
  size_t bytes = 0;
  std::optional<std::string> error;
};

// A file opened for following as it grows: read on from a position, or look at earlier bytes
// without moving it.
class TailFile {
 public:
  virtual ~TailFile() = default;
  // Up to `n` bytes from `offset` into `out`; the position stays where it was.
  virtual ReadResult read_at(std::uintmax_t offset, char* out, size_t n) = 0;
  // Up to `n` bytes from the position into `out`, moving the position past them.
  ReadResult read(char* out, size_t n) {
    ReadResult r = read_at(position_, out, n);
    position_ += r.bytes;
    return r;
  }
  // Where the next `read` begins. Any offset may be set; reading past the end gives 0 bytes.
  std::uintmax_t position() const { return position_; }
  void seek(std::uintmax_t offset) { position_ = offset; }
  // Whether `path` still names this open file. False when the file was deleted while open or
  // `path` now names another file; a missing path counts as the same file (the writer may
  // still be appending to the file it has open).
  virtual bool still_named_by(const std::filesystem::path& path) = 0;

 private:
  std::uintmax_t position_ = 0;
};

class Env {
 public:
  virtual ~Env() = default;

  // The process's own: the machine's file system, environment and clocks.
  static Env& real();

  // Whether this is a Windows system: which folders the game and the program use.
  virtual bool windows() const = 0;

  // Files and folders. A failure reads as absent (or an empty list); no member throws.
  virtual std::optional<std::string> read_file(const std::filesystem::path& path) = 0;
  virtual std::optional<std::uintmax_t> file_size(const std::filesystem::path& path) = 0;
  virtual FileKind kind(const std::filesystem::path& path) = 0;
  // Opens `path` for reading while others write, delete or replace it. Absent on failure, with
  // the system's message in `error`.
  virtual std::unique_ptr<TailFile> open_for_tail(const std::filesystem::path& path,
                                                  std::string* error) = 0;
  // The entries of `folder` (full paths), sorted by name; empty when it cannot be listed.
  virtual std::vector<std::filesystem::path> list_folder(const std::filesystem::path& folder) = 0;
  // Makes the written bytes of `path` durable before a rename puts the file in place (nothing
  // where the system gives no such promise).
  virtual void sync_file(const std::filesystem::path& path) = 0;
  // The path of the running executable, when the system tells it.
  virtual std::optional<std::filesystem::path> executable_path() = 0;

  // An environment variable in UTF-8; absent when unset or empty.
  virtual std::optional<std::string> var(const char* name) = 0;

  // Seconds on a clock that never goes back, from an arbitrary start.
  virtual double monotonic_seconds() = 0;
  // The wall clock, and a moment of it as local time.
  virtual std::chrono::system_clock::time_point wall_now() = 0;
  virtual std::tm local_time(std::time_t t) = 0;
  // Waits `seconds`, or less when `stop` is requested.
  virtual void sleep_for(double seconds, std::stop_token stop) = 0;

  // Shorthands over the members above.
  bool is_directory(const std::filesystem::path& p) { return kind(p) == FileKind::directory; }
  bool is_regular_file(const std::filesystem::path& p) { return kind(p) == FileKind::regular; }
};

}  // namespace common
