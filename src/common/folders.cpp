// Locating the program's folders on the running platform.
#include "common/folders.h"

#include <cstdlib>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace common {

std::filesystem::path program_folder() {
  std::error_code ec;
#ifdef _WIN32
  wchar_t buf[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(nullptr, buf, static_cast<DWORD>(std::size(buf)));
  if (n > 0 && n < std::size(buf)) return std::filesystem::path(buf).parent_path();
#else
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && !exe.empty()) return exe.parent_path();
#endif
  auto cwd = std::filesystem::current_path(ec);
  return ec ? std::filesystem::path(".") : cwd;
}

std::optional<std::filesystem::path> fallback_folder() {
  if (const char* v = std::getenv("BGKESTREL_FALLBACK_DIR"); v != nullptr && *v != '\0') {
    return std::filesystem::path(v);
  }
#ifdef _WIN32
  return std::filesystem::path("C:\\FACTORY_ROOT\\battlegrounds");
#else
  return std::nullopt;
#endif
}

Folders Folders::from_process() {
  Folders f;
  f.resource = program_folder();
  std::error_code ec;
  f.working = std::filesystem::current_path(ec);
  if (ec) f.working = ".";
  f.fallback = fallback_folder();
  return f;
}

}  // namespace common
