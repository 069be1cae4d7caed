// The game's log places on Windows, and inside Wine and Proton prefixes elsewhere.
#include "hs_log_reader/log_places.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <system_error>

#include "common/os_text.h"

namespace hs_log_reader {

namespace fs = std::filesystem;

namespace {

// Subfolders of `dir`, sorted by name so the search order does not depend on the file system.
std::vector<fs::path> subdirs(const fs::path& dir, common::Env& env) {
  std::vector<fs::path> out;
  for (auto& p : env.list_folder(dir)) {
    if (env.is_directory(p)) out.push_back(std::move(p));
  }
  return out;
}

// The game's two log places inside one Wine prefix (the folder that holds drive_c).
void add_prefix_places(const fs::path& prefix, std::vector<fs::path>& out, common::Env& env) {
  fs::path drive = prefix / "drive_c";
  out.push_back(drive / "Program Files (x86)" / "Hearthstone" / "Logs");
  for (const auto& user : subdirs(drive / "users", env)) {
    out.push_back(user / "AppData" / "LocalLow" / "Blizzard Entertainment" / "Hearthstone" /
                  "Logs");
  }
}

LogPlaces places_from_setting(const fs::path& p, common::Env& env) {
  LogPlaces lp;
  if (env.is_regular_file(p)) {
    lp.file = p;
  } else if (env.is_regular_file(p / "Power.log")) {
    lp.file = p / "Power.log";
  } else {
    lp.places.push_back(p);
  }
  return lp;
}

}  // namespace

std::vector<fs::path> wine_prefixes(common::Env& env) {
  // A Windows program runs inside its prefix, if any: the game's places are its own.
  if (env.windows()) return {};
  std::vector<fs::path> prefixes;
  if (auto wp = env.var("WINEPREFIX")) prefixes.emplace_back(*wp);
  if (auto home = env.var("HOME")) {
    fs::path h(*home);
    prefixes.push_back(h / ".wine");
    for (const fs::path& steam :
         {h / ".steam" / "steam", h / ".local" / "share" / "Steam",
          h / ".var" / "app" / "com.valvesoftware.Steam" / ".local" / "share" / "Steam"}) {
      for (const auto& app : subdirs(steam / "steamapps" / "compatdata", env)) {
        prefixes.push_back(app / "pfx");
      }
    }
    for (const auto& game : subdirs(h / "Games", env)) prefixes.push_back(game);
  }
  // One prefix is often reached twice: WINEPREFIX naming ~/.wine, or ~/.steam/steam being a
  // link to ~/.local/share/Steam. Each is listed once.
  std::vector<fs::path> seen;
  std::vector<fs::path> out;
  for (const auto& prefix : prefixes) {
    if (!env.is_directory(prefix / "drive_c")) continue;
    std::error_code ec;
    fs::path key = fs::weakly_canonical(prefix, ec);
    if (ec) key = prefix.lexically_normal();
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);
    out.push_back(prefix);
  }
  return out;
}

std::vector<fs::path> prefix_users(const fs::path& prefix, common::Env& env) {
  return subdirs(prefix / "drive_c" / "users", env);
}

LogPlaces default_log_places(const std::optional<fs::path>& override_path, common::Env& env) {
  if (override_path && !override_path->empty()) return places_from_setting(*override_path, env);
  if (auto dir = env.var("BGKESTREL_LOG_DIR")) {
    return places_from_setting(common::path_from_utf8(*dir), env);
  }
  LogPlaces lp;
  if (env.windows()) {
    lp.places.push_back(common::path_from_utf8("C:\\Program Files (x86)\\Hearthstone\\Logs"));
    if (auto profile = env.var("USERPROFILE")) {
      lp.places.push_back(common::path_from_utf8(*profile) / "AppData" / "LocalLow" /
                          "Blizzard Entertainment" / "Hearthstone" / "Logs");
    }
  } else {
    for (const auto& prefix : wine_prefixes(env)) add_prefix_places(prefix, lp.places, env);
  }
  return lp;
}

std::optional<fs::path> find_latest_power_log(const LogPlaces& lp, common::Env& env) {
  if (lp.file) {
    if (env.is_regular_file(*lp.file)) return lp.file;
    return std::nullopt;
  }
  std::vector<std::pair<std::string, std::string>> candidates;  // folder name, full path
  for (const auto& place : lp.places) {
    for (const auto& entry : env.list_folder(place)) {
      std::string name = common::path_to_utf8(entry.filename());
      if (!name.starts_with("Hearthstone_") || !env.is_directory(entry)) continue;
      fs::path log = entry / "Power.log";
      if (env.is_regular_file(log)) candidates.emplace_back(name, common::path_to_utf8(log));
    }
  }
  if (candidates.empty()) return std::nullopt;
  auto best = std::max_element(candidates.begin(), candidates.end());
  return common::path_from_utf8(best->second);
}

bool is_newer_session(const fs::path& a, const fs::path& b) {
  auto key = [](const fs::path& log) {
    return std::make_pair(common::path_to_utf8(log.parent_path().filename()),
                          common::path_to_utf8(log));
  };
  return key(a) > key(b);
}

}  // namespace hs_log_reader
