// The overlay configuration file overlay_config.json: defaults, the launch lock on the side
// panels' modules, and the two JSON text styles (file and page scripts), both pure ASCII.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "bg_overlay/json_util.h"

namespace bg_overlay {

// While the launch lock is on, the side panels show these modules whatever the file says.
inline constexpr bool LAUNCH_LOCKED = true;
const std::vector<std::string>& LAUNCH_LEFT();
const std::vector<std::string>& LAUNCH_RIGHT();
inline constexpr size_t kMaxSlotsPerSide = 5;

Json default_config();

// CONFIG_PATH: overlay_config.json in the player's data folder, which is the resource folder
// when a file can be created there (as today) and the user's configuration folder otherwise
// (an installed program). Prints one line naming the file used.
std::filesystem::path choose_config_path(const std::filesystem::path& resource);
// Sets modules_per_side to fresh copies of the launch lists (creating it when missing).
void apply_launch_lock(Json& cfg);

// Reads the configuration; a missing file is written with the defaults first. Throws the parse
// error (nlohmann::json::parse_error) for a file that is not valid JSON.
Json load_config(const std::filesystem::path& path);
// Writes the whole map, two-space indented and ASCII only, by writing a temporary file in the
// same folder and renaming it over the old one, so a crash never leaves half a file. Throws
// std::runtime_error when the file cannot be written.
void save_config(const std::filesystem::path& path, const Json& cfg);

// The file's text style: two-space indentation, ": " after keys, non-ASCII escaped.
std::string config_text(const Json& cfg);
// The scripts' text style: one line, ", " between items, ": " after keys, non-ASCII escaped.
std::string script_json(const Json& value);

}  // namespace bg_overlay
