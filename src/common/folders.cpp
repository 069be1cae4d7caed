// Locating the program's folders on the running platform.
#include "common/folders.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "common/os_text.h"

namespace common {

std::filesystem::path program_folder(Env& env) {
  if (auto exe = env.executable_path()) return exe->parent_path();
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  return ec ? std::filesystem::path(".") : cwd;
}

std::optional<std::filesystem::path> fallback_folder(Env& env) {
  if (auto v = env.var("BGKESTREL_FALLBACK_DIR")) {
    return path_from_utf8(expand_percent_variables(*v, env));
  }
  if (env.windows()) return path_from_utf8("C:\\FACTORY_ROOT\\battlegrounds");
  return std::nullopt;
}

std::string expand_percent_variables(const std::string& text, Env& env) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find('%', i);
    if (open == std::string::npos) break;
    size_t close = text.find('%', open + 1);
    if (close == std::string::npos) break;
    out.append(text, i, open - i);
    std::string name = text.substr(open + 1, close - open - 1);
    auto value = name.empty() ? std::nullopt : env.var(name.c_str());
    if (value) {
      out += *value;
      i = close + 1;
    } else {
      // Left as it stands; the closing % may open the next name.
      out += '%';
      out += name;
      i = close;
    }
  }
  out.append(text, i, std::string::npos);
  return out;
}

namespace {

std::optional<std::filesystem::path> app_data_folder(Env& env, const char* variable,
                                                     const char* under_profile) {
  if (!env.windows()) return std::nullopt;
  if (auto v = env.var(variable)) return path_from_utf8(*v);
  if (auto profile = env.var("USERPROFILE")) {
    return path_from_utf8(*profile) / "AppData" / under_profile;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> env_path(Env& env, const char* name) {
  auto v = env.var(name);
  if (!v) return std::nullopt;
  return path_from_utf8(*v);
}

}  // namespace

std::optional<std::filesystem::path> local_app_data_folder(Env& env) {
  return app_data_folder(env, "LOCALAPPDATA", "Local");
}

std::optional<std::filesystem::path> roaming_app_data_folder(Env& env) {
  return app_data_folder(env, "APPDATA", "Roaming");
}

std::optional<std::filesystem::path> user_config_folder(Env& env) {
  if (env.windows()) {
    if (auto appdata = roaming_app_data_folder(env)) return *appdata / "bgkestrel";
    return std::nullopt;
  }
  // The base directory specification ignores a relative XDG_CONFIG_HOME.
  if (auto xdg = env_path(env, "XDG_CONFIG_HOME"); xdg && xdg->is_absolute()) {
    return *xdg / "bgkestrel";
  }
  if (auto home = env_path(env, "HOME")) return *home / ".config" / "bgkestrel";
  return std::nullopt;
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

Folders Folders::from_process(Env& env) {
  Folders f;
  f.resource = program_folder(env);
  std::error_code ec;
  f.working = std::filesystem::current_path(ec);
  if (ec) f.working = ".";
  f.fallback = fallback_folder(env);
  return f;
}

}  // namespace common
