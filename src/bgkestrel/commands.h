// The table of bgkestrel's subcommands. Each registers its options on a CLI11 subcommand and
// runs when chosen; output is one JSON document on standard output.
#pragma once

#include <CLI/CLI.hpp>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bg_overlay/overlay_api.h"
#include "bg_overlay/startup.h"

namespace bgkestrel {

// A usage or input problem: printed as one line on standard error, exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Command {
  const char* name;
  const char* description;
  // Adds the subcommand's options; returns the action to run when it is chosen.
  std::function<std::function<int()>(CLI::App& sub)> setup;
};

const std::vector<Command>& command_table();

// Runs the program with its arguments; returns the exit status.
int run(int argc, const char* const* argv);

Command replay_command();
Command cards_command();
std::vector<Command> engine_commands();
std::vector<Command> advice_commands();
std::vector<Command> combat_commands();
std::vector<Command> overlay_commands();
Command setup_logging_command();
// `bgkestrel --headless [--log PATH]`: the reader and the pump without windows.
// The player's own files, kept together in the player's data folder (the program folder when it
// can be written, else the user's configuration folder): the settings and the learned cards.
struct PlayerFiles {
  std::filesystem::path config;
  std::filesystem::path learned_cards;
};
PlayerFiles player_files();

// The bridge of an overlay mode over `toolkit`: the settings and learned cards of `files`, the
// log reader following `log` (else the search). A settings file it cannot use is said in one
// line and gives null.
std::unique_ptr<bg_overlay::OverlayAPI> make_bridge(
    bg_overlay::Subsystems& sub, platform::WindowToolkit& toolkit, const PlayerFiles& files,
    const std::optional<std::filesystem::path>& log);

int run_headless(const std::optional<std::string>& log);
// `bgkestrel [--log PATH]`: the overlay in its windows; `args` are the program's own arguments,
// given again to a relaunched instance.
int run_windowed(const std::vector<std::string>& args, const std::optional<std::string>& log);

// `bgkestrel --serve [--port N] [--log PATH]`: the reader and the pump with the pages served to
// browsers on this machine.
struct ServeArgs {
  bool on = false;
  int port = 0;
  std::string bind = "127.0.0.1";
  std::optional<std::string> log;
};
int run_serve(const ServeArgs& args);

}  // namespace bgkestrel
