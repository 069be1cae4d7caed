// Where the game's Power.log is looked for, and how the newest session's log is chosen.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "common/env.h"

namespace hs_log_reader {

// The folders that hold the game's dated session folders ("Hearthstone_YYYY_MM_DD_HH_MM_SS"),
// in search order, or one log file named outright by a setting.
struct LogPlaces {
  std::vector<std::filesystem::path> places;
  std::optional<std::filesystem::path> file;  // a setting that names the log itself
};

// The log places of this machine. A setting replaces the search: `override_path` (the
// --log option) first, else the BGKESTREL_LOG_DIR environment variable. A setting that names a
// file is the log; a folder holding Power.log is a session folder and gives that log; any other
// folder is searched for session folders. Without a setting: on Windows the game's two places;
// elsewhere the same places inside Wine and Proton prefixes ($WINEPREFIX, ~/.wine, Steam's
// compatdata prefixes, Lutris prefixes under ~/Games).
LogPlaces default_log_places(const std::optional<std::filesystem::path>& override_path = {},
                             common::Env& env = common::Env::real());

// The Wine and Proton prefixes of this machine (folders holding drive_c), each listed once:
// $WINEPREFIX, ~/.wine, Steam's compatdata prefixes, Lutris prefixes under ~/Games.
std::vector<std::filesystem::path> wine_prefixes(common::Env& env = common::Env::real());
// The Windows users of a prefix (the folders under drive_c/users), sorted by name.
std::vector<std::filesystem::path> prefix_users(const std::filesystem::path& prefix,
                                                common::Env& env = common::Env::real());

// The newest session's Power.log under the places: candidates are folders whose name begins
// with "Hearthstone_" and that hold Power.log, ordered by folder name, then full path, highest
// first. The launch time in the name decides, not the file times.
std::optional<std::filesystem::path> find_latest_power_log(const LogPlaces& places,
                                                           common::Env& env = common::Env::real());

// Whether the log `a` belongs to a later session than the log `b`, by the order above (session
// folder name, then full path).
bool is_newer_session(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace hs_log_reader
