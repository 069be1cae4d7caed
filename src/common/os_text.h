// Text that crosses into the operating system: program arguments, environment variables and
// paths, all as UTF-8 in the program whatever the system's own encoding. On Windows the
// arguments and variables are read wide and paths are converted as UTF-8, not through the ANSI
// code page, so a path such as C:\Users\ゆうき\Power.log survives.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace common {

// A path from UTF-8 text, and a path as UTF-8 text.
std::filesystem::path path_from_utf8(const std::string& text);
std::string path_to_utf8(const std::filesystem::path& path);

// An environment variable in UTF-8; absent when unset or empty.
std::optional<std::string> env_utf8(const char* name);

// The program's arguments in UTF-8. On Windows they are read from the wide command line (the
// narrow argv holds them in the ANSI code page); elsewhere they are argv as given.
class Utf8Args {
 public:
  Utf8Args(int argc, char** argv);
  int argc() const { return static_cast<int>(ptrs_.size()) - 1; }
  char** argv() { return ptrs_.data(); }

 private:
  std::vector<std::string> args_;
  std::vector<char*> ptrs_;
};

// Standard output and standard error in binary mode, so a line ends in LF alone on every
// system and the program's output is the same bytes everywhere.
void binary_standard_streams();

}  // namespace common
