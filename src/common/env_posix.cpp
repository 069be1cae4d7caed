// The real Env on POSIX systems (Linux, and the game under Wine or Proton beside it).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "common/env_real.h"

namespace common {

namespace fs = std::filesystem;

namespace {

std::string error_text(int err) { return std::generic_category().message(err); }

class PosixTailFile final : public TailFile {
 public:
  explicit PosixTailFile(int fd) : fd_(fd) {}
  ~PosixTailFile() override { ::close(fd_); }
  PosixTailFile(const PosixTailFile&) = delete;
  PosixTailFile& operator=(const PosixTailFile&) = delete;

  ReadResult read_at(std::uintmax_t offset, char* out, size_t n) override {
    for (;;) {
      ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(offset));
      if (got >= 0) return {static_cast<size_t>(got), std::nullopt};
      if (errno != EINTR) return {0, error_text(errno)};
    }
  }

  bool still_named_by(const fs::path& path) override {
    struct stat open_st {};
    struct stat path_st {};
    if (::fstat(fd_, &open_st) != 0 || ::stat(path.c_str(), &path_st) != 0) return true;
    return open_st.st_dev == path_st.st_dev && open_st.st_ino == path_st.st_ino;
  }

 private:
  int fd_;
};

class PosixEnv final : public PortableEnv {
 public:
  bool windows() const override { return false; }

  std::unique_ptr<TailFile> open_for_tail(const fs::path& path, std::string* error) override {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      if (error) *error = error_text(errno);
      return nullptr;
    }
    return std::make_unique<PosixTailFile>(fd);
  }

  void sync_file(const fs::path& path) override {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
  }

  std::optional<fs::path> executable_path() override {
    std::error_code ec;
    auto exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return std::nullopt;
    return exe;
  }

  std::tm local_time(std::time_t t) override {
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
  }
};

}  // namespace

Env& Env::real() {
  static PosixEnv env;
  return env;
}

}  // namespace common
