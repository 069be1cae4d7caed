// Standard output sent to a file while a test runs, so the console lines of another thread can
// be read as they come.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "support/test_support.h"

namespace test_support {

// Sends standard output to a file for the life of the object, so the console lines of the
// reader's thread can be read while it runs. Echoes them when the test has failed.
class StdoutCapture {
 public:
  explicit StdoutCapture(std::filesystem::path file) : file_(std::move(file)) {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
#ifdef O_BINARY
    // Lines as the program writes them: LF alone, as on every system.
    int fd = open(file_.string().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, 0600);
#else
    int fd = open(file_.string().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
#endif
    dup2(fd, STDOUT_FILENO);
    close(fd);
  }
  ~StdoutCapture() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    if (testing::Test::HasFailure()) std::cout << "console while capturing:\n" << text();
  }
  std::string text() const { return test_support::read_file(file_); }
  bool has(std::string_view s) const { return text().find(s) != std::string::npos; }

 private:
  std::filesystem::path file_;
  int saved_ = -1;
};

}  // namespace test_support
