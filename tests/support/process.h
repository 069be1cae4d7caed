// Running a program the way a user's command line does, on every system the tests run on: the
// arguments are handed over as they are (no shell between), standard output and standard error
// are caught apart, and the environment can be changed for the child alone.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

struct RunResult {
  int status = -1;  // the exit status; -1 when the program could not be run or did not exit
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error, byte for byte
};

struct RunOptions {
  // Variables set for the child only; an absent value removes the variable.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  std::string input;  // the child's standard input (empty: at its end at once)
};

// Runs `argv[0]` (a path) with the arguments `argv[1...]`, all in UTF-8, and waits for it.
RunResult run_program(const std::vector<std::string>& argv, const RunOptions& options = {});

// The path of a program of the build in `dir`, with the system's executable suffix.
std::filesystem::path program_path(const std::filesystem::path& dir, const std::string& name);

}  // namespace test_support
