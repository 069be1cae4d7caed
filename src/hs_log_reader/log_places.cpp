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

std::optional<std::string> env(const char* name) { return common::env_utf8(name); }

bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// Subfolders of `dir`, sorted by name so the search order does not depend on the file system.
std::vector<fs::path> subdirs(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (is_dir(it->path())) out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

#ifndef _WIN32
// The game's two log places inside one Wine prefix (the folder that holds drive_c).
[[maybe_unused]] void add_prefix_places(const fs::path& prefix, std::vector<fs::path>& out) {
  fs::path drive = prefix / "drive_c";
  out.push_back(drive / "Program Files (x86)" / "Hearthstone" / "Logs");
  for (const auto& user : subdirs(drive / "users")) {
    out.push_back(user / "AppData" / "LocalLow" / "Blizzard Entertainment" / "Hearthstone" /
                  "Logs");
  }
}
#endif

LogPlaces places_from_setting(const fs::path& p) {
  LogPlaces lp;
  if (is_file(p)) {
    lp.file = p;
  } else if (is_file(p / "Power.log")) {
    lp.file = p / "Power.log";
  } else {
    lp.places.push_back(p);
  }
  return lp;
}

}  // namespace

std::vector<fs::path> wine_prefixes() {
#ifdef _WIN32
  // A Windows program runs inside its prefix, if any: the game's places are its own.
  return {};
#else
  std::vector<fs::path> prefixes;
  if (auto wp = env("WINEPREFIX")) prefixes.emplace_back(*wp);
  if (auto home = env("HOME")) {
    fs::path h(*home);
    prefixes.push_back(h / ".wine");
    for (const fs::path& steam :
         {h / ".steam" / "steam", h / ".local" / "share" / "Steam",
          h / ".var" / "app" / "com.valvesoftware.Steam" / ".local" / "share" / "Steam"}) {
      for (const auto& app : subdirs(steam / "steamapps" / "compatdata")) {
        prefixes.push_back(app / "pfx");
      }
    }
    for (const auto& game : subdirs(h / "Games")) prefixes.push_back(game);
  }
  // One prefix is often reached twice: WINEPREFIX naming ~/.wine, or ~/.steam/steam being a
  // link to ~/.local/share/Steam. Each is listed once.
  std::vector<fs::path> seen;
  std::vector<fs::path> out;
  for (const auto& prefix : prefixes) {
    if (!is_dir(prefix / "drive_c")) continue;
    std::error_code ec;
    fs::path key = fs::weakly_canonical(prefix, ec);
    if (ec) key = prefix.lexically_normal();
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);
    out.push_back(prefix);
  }
  return out;
#endif
}

std::vector<fs::path> prefix_users(const fs::path& prefix) {
  return subdirs(prefix / "drive_c" / "users");
}

LogPlaces default_log_places(const std::optional<fs::path>& override_path) {
  if (override_path && !override_path->empty()) return places_from_setting(*override_path);
  if (auto dir = env("BGKESTREL_LOG_DIR")) return places_from_setting(common::path_from_utf8(*dir));
  LogPlaces lp;
#ifdef _WIN32
  lp.places.push_back("C:\\Program Files (x86)\\Hearthstone\\Logs");
  if (auto profile = env("USERPROFILE")) {
    lp.places.push_back(common::path_from_utf8(*profile) / "AppData" / "LocalLow" /
                        "Blizzard Entertainment" / "Hearthstone" / "Logs");
  }
#else
  for (const auto& prefix : wine_prefixes()) add_prefix_places(prefix, lp.places);
#endif
  return lp;
}

std::optional<fs::path> find_latest_power_log(const LogPlaces& lp) {
  if (lp.file) {
    if (is_file(*lp.file)) return lp.file;
    return std::nullopt;
  }
  std::vector<std::pair<std::string, std::string>> candidates;  // folder name, full path
  for (const auto& place : lp.places) {
    if (!is_dir(place)) continue;
    std::error_code ec;
    for (fs::directory_iterator it(place, ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = common::path_to_utf8(it->path().filename());
      if (!name.starts_with("Hearthstone_") || !is_dir(it->path())) continue;
      fs::path log = it->path() / "Power.log";
      if (is_file(log)) candidates.emplace_back(name, common::path_to_utf8(log));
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
