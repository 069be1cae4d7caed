// Dispatching bgkestrel's command line over the subcommand table.
#include "bgkestrel/commands.h"

#include <iostream>

#include "common/console.h"

namespace bgkestrel {

// Builds the list of subcommands once, on first use, and turns a command line into a single exit
// status. run registers each entry with CLI11, parses, and then starts either the chosen
// subcommand's action or one of the overlay modes. Parse errors, and UsageErrors thrown by an
// action, become one line on standard error and status 2.
const std::vector<Command>& command_table() {
  static const std::vector<Command> table = [] {
    std::vector<Command> t = {replay_command()};
    for (auto& c : engine_commands()) t.push_back(std::move(c));
    for (auto& c : advice_commands()) t.push_back(std::move(c));
    for (auto& c : combat_commands()) t.push_back(std::move(c));
    for (auto& c : overlay_commands()) t.push_back(std::move(c));
    t.push_back(setup_logging_command());
    t.push_back(cards_command());
    return t;
  }();
  return table;
}

int run(int argc, const char* const* argv) {
  CLI::App app{"BG Kestrel: a Battlegrounds companion that follows the game's Power.log"};
  // Zero is allowed because the overlay modes are chosen by flags, or by giving nothing at all.
  app.require_subcommand(0, 1);
  // Paths such as /games/Power.log are arguments, not Windows-style "/option"s; subcommands
  // take this setting from the app when they are added.
  app.allow_windows_style_options(false);
  std::function<int()> action;
  bool headless = false;
  std::optional<std::string> headless_log;
  app.add_flag("--headless", headless, "run the reader and the pump without windows");
  app.add_option("--log", headless_log, "the Power.log or folder to follow instead of the search");
  ServeArgs serve;
  app.add_flag("--serve", serve.on, "serve the overlay pages to a browser on this machine");
  app.add_option("--port", serve.port, "with --serve: the port (0 or absent: a free one)")
      ->check(CLI::Range(0, 65535));
  app.add_option("--bind", serve.bind, "with --serve: the address to listen on (127.0.0.1 only)");
  for (const auto& cmd : command_table()) {
    CLI::App* sub = app.add_subcommand(cmd.name, cmd.description);
    auto act = cmd.setup(*sub);
    // Runs during parsing and only stores the action, so the command itself starts after the parse
    // handlers below are left. `act` is copied because it ends with this loop pass.
    sub->callback([&action, act] { action = act; });
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // CallForHelp derives from ParseError, so it has to be caught first; otherwise --help would be
    // reported as an error with status 2.
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::string msg = e.what();
    std::cerr << "bgkestrel: " << msg << "\n";
    return 2;
  }
  if (headless && serve.on) {
    std::cerr << "bgkestrel: --headless and --serve exclude each other\n";
    return 2;
  }
  // A chosen subcommand wins over the mode flags: `--serve replay LOG` runs replay and starts no
  // server.
  if (headless && !action) return run_headless(headless_log);
  if (serve.on && !action) {
    serve.log = headless_log;
    return run_serve(serve);
  }
  if (!action) return run_windowed(std::vector<std::string>(argv, argv + argc), headless_log);
  // Standard output carries the command's JSON document; diagnostics go to standard error.
  common::console_to_stderr(true);
  try {
    return action();
  } catch (const UsageError& e) {
    std::cerr << "bgkestrel: " << e.what() << "\n";
    return 2;
  }
}

}  // namespace bgkestrel
