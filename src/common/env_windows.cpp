// The real Env on Windows: files opened sharing reading, writing and deleting, wide paths.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cerrno>
#include <system_error>

#include "common/env_real.h"

namespace common {

namespace fs = std::filesystem;

namespace {

// The C library's words for the failures a reader can meet, so the messages read as they do on
// every system.
std::string open_error_text(DWORD e) {
  int err = EIO;
  switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      err = ENOENT;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      err = EACCES;
      break;
    default:
      break;
  }
  return std::generic_category().message(err);
}

class WindowsTailFile final : public TailFile {
 public:
  explicit WindowsTailFile(HANDLE h) : h_(h) {}
  ~WindowsTailFile() override { CloseHandle(h_); }
  WindowsTailFile(const WindowsTailFile&) = delete;
  WindowsTailFile& operator=(const WindowsTailFile&) = delete;

  ReadResult read_at(std::uintmax_t offset, char* out, size_t n) override {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD want = static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(h_, out, want, &got, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) return {0, std::nullopt};
      return {0, std::generic_category().message(EIO)};
    }
    return {static_cast<size_t>(got), std::nullopt};
  }

  bool still_named_by(const fs::path& path) override {
    BY_HANDLE_FILE_INFORMATION open_info{};
    BY_HANDLE_FILE_INFORMATION path_info{};
    if (!GetFileInformationByHandle(h_, &open_info)) return true;
    // Deleted while open: the name is kept only until this reader's handle closes.
    FILE_STANDARD_INFO standard{};
    if (GetFileInformationByHandleEx(h_, FileStandardInfo, &standard, sizeof standard) &&
        standard.DeletePending) {
      return false;
    }
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      // Gone, or deleted and kept only by this reader's handle until it closes: let go of it,
      // so the name is free for the next log.
      DWORD e = GetLastError();
      return !(e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_ACCESS_DENIED);
    }
    bool same = GetFileInformationByHandle(h, &path_info) &&
                open_info.dwVolumeSerialNumber == path_info.dwVolumeSerialNumber &&
                open_info.nFileIndexHigh == path_info.nFileIndexHigh &&
                open_info.nFileIndexLow == path_info.nFileIndexLow;
    CloseHandle(h);
    return same;
  }

 private:
  HANDLE h_;
};

class WindowsEnv final : public PortableEnv {
 public:
  bool windows() const override { return true; }

  std::unique_ptr<TailFile> open_for_tail(const fs::path& path, std::string* error) override {
    // Shared for reading, writing and deleting, as a POSIX reader opens: the game keeps writing
    // its log, and the log or its session folder can be removed or replaced while it is
    // followed (the C library's own open would refuse their deletion).
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (error) *error = open_error_text(GetLastError());
      return nullptr;
    }
    return std::make_unique<WindowsTailFile>(h);
  }

  // A rename on Windows is not preceded by a flush here: the file is closed before it moves.
  void sync_file(const fs::path&) override {}

  std::optional<fs::path> executable_path() override {
    wchar_t buf[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(nullptr, buf, static_cast<DWORD>(std::size(buf)));
    if (n == 0 || n >= std::size(buf)) return std::nullopt;
    return fs::path(buf);
  }

  std::tm local_time(std::time_t t) override {
    std::tm tm{};
    localtime_s(&tm, &t);
    return tm;
  }
};

}  // namespace

Env& Env::real() {
  static WindowsEnv env;
  return env;
}

}  // namespace common
