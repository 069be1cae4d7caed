// Running a command line the way a user's shell does, for the command-line tests.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace test {

struct Run {
  int status;
  std::string out;
};

// Runs a shell command line and captures its standard output; status -1 when it did not exit.
inline Run run_shell(const std::string& cmd) {
  Run r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// `bgkestrel ARGS` from the build's program folder.
inline Run run_bgkestrel(const std::string& args) {
  return run_shell(std::string(BGK_BIN_DIR) + "/bgkestrel " + args);
}

}  // namespace test
