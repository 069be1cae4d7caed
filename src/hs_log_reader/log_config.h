// The game's log.config: where it lives, whether it switches power logging on, and writing or
// completing it. The game writes Power.log only when its [Power] section holds LogLevel=1,
// FilePrinting=True and Verbose=True, and reads the file only when it starts.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/env.h"

namespace hs_log_reader {

inline constexpr const char* kLogConfigName = "log.config";

// One setting the [Power] section needs: its key and the value it must have.
struct PowerSetting {
  const char* key;
  const char* value;
};
// LogLevel=1, FilePrinting=True, Verbose=True, in the order they are written.
const std::vector<PowerSetting>& required_power_settings();

// The game's settings folders of this machine, the folders that hold (or are to hold)
// log.config. On Windows %LOCALAPPDATA%\Blizzard\Hearthstone (else the same below
// %USERPROFILE%\AppData\Local); elsewhere, for every Wine or Proton prefix (or only `prefix`
// when given), drive_c/users/<user>/AppData/Local/Blizzard/Hearthstone of each user the game
// has run as: the folder exists, or the game's LocalLow folder for that user does.
std::vector<std::filesystem::path> game_settings_folders(
    const std::optional<std::filesystem::path>& prefix = {},
    common::Env& env = common::Env::real());

// The Windows form of the search, from the environment's values (LOCALAPPDATA, USERPROFILE);
// absent when neither is set. Used on Windows; kept apart so it can be checked anywhere.
std::optional<std::filesystem::path> windows_settings_folder(
    const std::function<std::optional<std::string>(const char*)>& env);

// What a log.config text holds of the [Power] settings.
struct LogConfigCheck {
  bool has_power_section = false;
  std::vector<std::string> missing;  // "LogLevel=1", ... for every setting not in force
  bool complete() const { return has_power_section && missing.empty(); }
};
LogConfigCheck check_log_config_text(std::string_view text);

// The text with the [Power] section completed: settings with another value are set right,
// missing ones added to the first [Power] section (or a new section at the end). Everything
// else (other sections, comments, the line-break style) is kept as it is.
std::string complete_log_config_text(std::string_view text);

// One plain sentence when no folder's log.config switches power logging on (missing file,
// no [Power] section, settings missing), naming the first such file; empty when one does.
std::string log_config_problem(const std::vector<std::filesystem::path>& folders,
                               common::Env& env = common::Env::real());

// What writing one folder's log.config did.
struct LogConfigSetup {
  std::filesystem::path file;
  std::string action;                           // "created", "completed" or "unchanged"
  std::vector<std::string> added;               // the settings written, "LogLevel=1", ...
  std::optional<std::filesystem::path> backup;  // the copy of the file as it was
};

// Writes or completes log.config in `folder` (created when missing): the old file is copied
// beside it first (log.config.bak, else log.config.bak.2, ...), and the new text replaces it
// in one rename. A complete file is left untouched. Throws std::runtime_error naming the file
// on any failure.
LogConfigSetup setup_log_config(const std::filesystem::path& folder,
                                common::Env& env = common::Env::real());

}  // namespace hs_log_reader
