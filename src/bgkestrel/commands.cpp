// Dispatching bgkestrel's command line over the subcommand table.
#include "bgkestrel/commands.h"

#include <iostream>

#include "common/console.h"

namespace bgkestrel {

const std::vector<Command>& command_table() {
  static const std::vector<Command> table = [] {
    std::vector<Command> t = {replay_command()};
    for (auto& c : engine_commands()) t.push_back(std::move(c));
    for (auto& c : advice_commands()) t.push_back(std::move(c));
    for (auto& c : combat_commands()) t.push_back(std::move(c));
    for (auto& c : overlay_commands()) t.push_back(std::move(c));
    return t;
  }();
  return table;
}

int run(int argc, const char* const* argv) {
  CLI::App app{"BG Kestrel: a Battlegrounds companion that follows the game's Power.log"};
  app.require_subcommand(0, 1);
  // Paths such as /games/Power.log are arguments, not Windows-style "/option"s; subcommands
  // take this setting from the app when they are added.
  app.allow_windows_style_options(false);
  std::function<int()> action;
  bool headless = false;
  std::optional<std::string> headless_log;
  app.add_flag("--headless", headless, "run the reader and the pump without windows");
  app.add_option("--log", headless_log, "with --headless: the Power.log or folder to follow");
  for (const auto& cmd : command_table()) {
    CLI::App* sub = app.add_subcommand(cmd.name, cmd.description);
    auto act = cmd.setup(*sub);
    sub->callback([&action, act] { action = act; });
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::string msg = e.what();
    std::cerr << "bgkestrel: " << msg << "\n";
    return 2;
  }
  if (headless && !action) return run_headless(headless_log);
  if (!action) {
    std::cerr << "bgkestrel: the overlay windows are not part of this build yet; "
                 "see `bgkestrel --help` for the subcommands\n";
    return 2;
  }
  // Standard output carries the command's JSON document; diagnostics go to standard error.
  common::console_to_stderr(true);
  try {
    return action();
  } catch (const UsageError& e) {
    std::cerr << "bgkestrel: " << e.message << "\n";
    return 2;
  }
}

}  // namespace bgkestrel
