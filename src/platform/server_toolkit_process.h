// What the browser backend asks of the operating system besides sockets: starting the
// program again for a relaunch, and handing a mail link to the system's mail program. One
// file per system (server_toolkit_posix.cpp, server_toolkit_win.cpp), chosen by CMake.
#pragma once

#include <string>
#include <vector>

namespace platform::server_process {

// Starts the running program again with `args` (its arguments, not its name), detached from
// this process (a new session or process group) and with only standard input, output and
// error passed on, its environment this one's with `token_env` (NAME=VALUE) in place of any
// earlier value of that variable. Returns once the new process exists; throws WindowError.
void start_again(const std::vector<std::string>& args, const std::string& token_env);

// Hands a mailto: link to the system's handler; anything else is refused. Throws WindowError.
void open_mail_link(const std::string& url);

}  // namespace platform::server_process
