// `setup-logging [--prefix DIR]`: writes or completes the game's log.config in every game
// settings folder found, so the game writes Power.log once it is restarted.
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "bgkestrel/commands.h"
#include "common/os_text.h"
#include "hs_log_reader/log_config.h"

namespace bgkestrel {

namespace {

namespace fs = std::filesystem;
namespace hs = hs_log_reader;

// Collects the game's settings folders, under the given Wine prefix or else on the whole machine,
// sets up each one in turn and prints one JSON document with a row per folder. A failing folder
// does not stop the others, but a single failure replaces the JSON with a UsageError, so printed
// output means that no folder failed.
int run_setup_logging(const std::optional<std::string>& prefix_arg) {
  std::optional<fs::path> prefix;
  if (prefix_arg) {
    prefix = fs::absolute(common::path_from_utf8(*prefix_arg));
    std::error_code ec;
    // The error_code overload reports a missing or unreadable path as false instead of throwing,
    // so both end in the message below.
    if (!fs::is_directory(*prefix / "drive_c", ec)) {
      throw UsageError("setup-logging: " + common::path_to_utf8(*prefix) +
                       " is not a Wine prefix (it holds no drive_c folder)");
    }
  }
  std::vector<fs::path> folders = hs::game_settings_folders(prefix);
  if (folders.empty()) {
    throw UsageError(
        std::string("setup-logging: no Hearthstone settings folder found") +
        (prefix ? " in " + common::path_to_utf8(*prefix) : std::string(" on this machine")) +
        "; start the game once (or name its Wine prefix with --prefix DIR) and run this again");
  }
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  std::string first_error;
  size_t failures = 0;
  bool changed = false;
  for (const auto& folder : folders) {
    try {
      hs::LogConfigSetup r = hs::setup_log_config(folder);
      // One folder with an action other than "unchanged" is enough for the closing note to ask for
      // a restart.
      changed = changed || r.action != "unchanged";
      // Each row has the same four keys; `backup` is null when r.backup is empty.
      rows.push_back({{"file", common::path_to_utf8(r.file)},
                      {"action", r.action},
                      {"added", r.added},
                      {"backup", r.backup ? nlohmann::ordered_json(common::path_to_utf8(*r.backup))
                                          : nlohmann::ordered_json(nullptr)}});
    } catch (const std::exception& e) {
      // Only the first failure keeps its message; later ones are just counted.
      if (failures++ == 0) first_error = e.what();
    }
  }
  // With three folders and one failure, rows holds 2 and the message ends in "(2 other folder(s)
  // were set up)"; if none succeeded, that ending is left out. Folders already set up are not
  // rolled back.
  if (failures > 0) {
    std::string rest =
        rows.empty() ? "" : " (" + std::to_string(rows.size()) + " other folder(s) were set up)";
    throw UsageError("setup-logging: " + first_error + rest);
  }
  nlohmann::ordered_json out{
      {"setup_logging", rows},
      {"note", changed ? "restart Hearthstone: it reads log.config only when it starts"
                       : "log.config already switches power logging on; nothing was changed"}};
  std::cout << out.dump(2) << "\n";
  return 0;
}

}  // namespace

Command setup_logging_command() {
  return {"setup-logging", "Write or complete the game's log.config so that it writes Power.log",
          [](CLI::App& sub) {
            // Stays empty unless --prefix is given, which is how run_setup_logging knows to search
            // the whole machine.
            auto prefix = std::make_shared<std::optional<std::string>>();
            sub.add_option("--prefix", *prefix,
                           "the Wine or Proton prefix of the game (the folder holding drive_c)");
            return std::function<int()>([prefix] { return run_setup_logging(*prefix); });
          }};
}

}  // namespace bgkestrel
