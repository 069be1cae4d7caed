// Locating the program's folders on the running platform.
#include "common/folders.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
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

namespace {
std::optional<std::filesystem::path> env_path(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::filesystem::path(v);
}
}  // namespace

std::optional<std::filesystem::path> user_config_folder() {
#ifdef _WIN32
  if (auto appdata = env_path("APPDATA")) return *appdata / "bgkestrel";
  return std::nullopt;
#else
  // The base directory specification ignores a relative XDG_CONFIG_HOME.
  if (auto xdg = env_path("XDG_CONFIG_HOME"); xdg && xdg->is_absolute()) return *xdg / "bgkestrel";
  if (auto home = env_path("HOME")) return *home / ".config" / "bgkestrel";
  return std::nullopt;
#endif
}

bool folder_writable(const std::filesystem::path& folder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return false;
  std::random_device rd;
  auto probe = folder / (".bgkestrel_write_test_" + std::to_string(rd()));
  bool ok = false;
  {
    std::ofstream out(probe, std::ios::binary | std::ios::trunc);
    ok = static_cast<bool>(out);
  }
  std::filesystem::remove(probe, ec);
  return ok;
}

std::filesystem::path player_data_folder(const std::filesystem::path& program_folder) {
  if (folder_writable(program_folder)) return program_folder;
  auto user = user_config_folder();
  if (!user) return program_folder;
  std::error_code ec;
  std::filesystem::create_directories(*user, ec);
  return folder_writable(*user) ? *user : program_folder;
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
