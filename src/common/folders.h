// The folders the program reads from: program, resource, working and the developer fallback.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/env.h"

namespace common {

// The folders one search runs over. Tests build their own; the program uses `from_process()`.
struct Folders {
  std::filesystem::path resource;  // holds the program's own files: data/, overlay/, audit/
  std::filesystem::path working;   // the current working directory
  // The developer fallback folder; absent when not configured (the default off Windows).
  std::optional<std::filesystem::path> fallback;

  // Resource folder = the executable's folder; working = current directory; fallback from
  // BGKESTREL_FALLBACK_DIR, else C:\FACTORY_ROOT\battlegrounds on Windows, else none.
  static Folders from_process(Env& env = Env::real());
};

// The folder of the running executable, or the working folder when it cannot be told.
std::filesystem::path program_folder(Env& env = Env::real());

// The developer fallback folder setting: BGKESTREL_FALLBACK_DIR when set and non-empty,
// else the platform default (C:\FACTORY_ROOT\battlegrounds on Windows, none elsewhere).
std::optional<std::filesystem::path> fallback_folder(Env& env = Env::real());

// Windows-style %NAME% variables in `text` replaced by their values (in UTF-8), as Windows
// expands them: a name that is not set, or a lone %, is left as it stands; "%%" stays "%%".
std::string expand_percent_variables(const std::string& text, Env& env = Env::real());

// The per-user folders of Windows: %LOCALAPPDATA% (machine-local: the game keeps its
// log.config there) and %APPDATA% (roaming: settings that follow the user). When the variable
// is unset they are the profile's AppData\Local and AppData\Roaming; absent when neither the
// variable nor %USERPROFILE% is set, and always absent off Windows.
std::optional<std::filesystem::path> local_app_data_folder(Env& env = Env::real());
std::optional<std::filesystem::path> roaming_app_data_folder(Env& env = Env::real());

// The user's own configuration folder: %APPDATA%\bgkestrel on Windows (the roaming folder above);
// elsewhere $XDG_CONFIG_HOME/bgkestrel when that is set to an absolute path, else
// ~/.config/bgkestrel. Absent when none of those variables is set. Not created here.
std::optional<std::filesystem::path> user_config_folder(Env& env = Env::real());

// True when a file can be created in `folder` (tried with a temporary file, removed at once).
bool folder_writable(const std::filesystem::path& folder);

// The folder that keeps the player's own files (overlay_config.json, the cards the program
// learns): `program_folder` when it is writable, as an unpacked program is; otherwise the
// user's configuration folder, created when missing. When neither can be written the program
// folder is answered, so the failure to save names it.
std::filesystem::path player_data_folder(const std::filesystem::path& program_folder);

}  // namespace common
