// Running the build's command lines as a user does, for the command-line tests.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "support/process.h"

namespace test {

using Run = test_support::RunResult;

// The path of one of the build's programs (`bgkestrel`, `hs_log_reader`), as UTF-8 text.
inline std::string bin(const std::string& name) {
  auto u = test_support::program_path(BGK_BIN_DIR, name).u8string();
  return std::string(u.begin(), u.end());
}

// `bgkestrel ARGS...` from the build's program folder.
inline Run run_bgkestrel(std::vector<std::string> args, const test_support::RunOptions& o = {}) {
  args.insert(args.begin(), bin("bgkestrel"));
  return test_support::run_program(args, o);
}

// `hs_log_reader ARGS...` from the build's program folder.
inline Run run_hs_log_reader(std::vector<std::string> args,
                             const test_support::RunOptions& o = {}) {
  args.insert(args.begin(), bin("hs_log_reader"));
  return test_support::run_program(args, o);
}

}  // namespace test
