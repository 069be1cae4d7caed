// Starting other programs without a shell: the detached relaunch of the overlay and the
// system's mail handler. POSIX only.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// Starts `program` with `args` (args[0] is the name it sees) in a new session (setsid), with
// default signal handling and only standard input, output and error inherited. `search_path`
// looks the program up in PATH. The environment is this process's, without the variables named
// in `drop_env`. Returns the new process's id; throws WindowError.
pid_t spawn_detached(const std::string& program, const std::vector<std::string>& args,
                     bool search_path, const std::vector<std::string>& drop_env = {});

// The running program's own executable.
std::filesystem::path own_executable();

// Hands a mailto: link to `opener` (xdg-open) as its one argument; anything else is refused
// with a WindowError. The opener gets the environment without the variables named in
// `drop_env`. The opener's exit is collected in the background.
void open_mailto_with(const std::string& opener, const std::string& url,
                      const std::vector<std::string>& drop_env = {});

}  // namespace platform
