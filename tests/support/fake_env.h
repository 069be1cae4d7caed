// An operating system in memory for the tests: files and folders, environment variables, read
// errors on demand, and a clock that moves only when the test moves it, so code that sleeps is
// tested without sleeping.
//
// Thread-safety: every member may be called from any thread; the code under test sleeps on one
// thread while the test advances the clock on another.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/env.h"
#include "common/mutex.h"
#include "common/thread_annotations.h"

namespace test_support {

class FakeEnv final : public common::Env {
 public:
  // What the test does to the machine.
  // Writes the whole file (a rewrite or a truncation of an open file, which stays the same
  // file), making its folders.
  void write(const std::filesystem::path& path, const std::string& text) EXCLUDES(mu_);
  void append(const std::filesystem::path& path, const std::string& text) EXCLUDES(mu_);
  // Removes the file; an open one can still be read through its handle.
  void remove(const std::filesystem::path& path) EXCLUDES(mu_);
  void make_folder(const std::filesystem::path& path) EXCLUDES(mu_);
  void set_var(const std::string& name, const std::string& value) EXCLUDES(mu_);
  // The next `count` reads of `path` through an open handle that begin at `from` or later fail
  // with `message` (reads of earlier bytes, such as a look back, still succeed).
  void fail_reads(const std::filesystem::path& path, const std::string& message,
                  std::uintmax_t from = 0, int count = 1) EXCLUDES(mu_);
  // Moves the clock on, waking every sleeper whose time has come.
  void advance(double seconds) EXCLUDES(mu_);
  // Waits (in real time, up to a few seconds) until some thread has begun its `n`th sleep
  // since the start and is asleep in it: the code under test has done everything before it.
  bool wait_for_sleep(uint64_t n) EXCLUDES(mu_);
  uint64_t sleeps_begun() const EXCLUDES(mu_);

  // Which system it stands for: the folders of Windows or of a POSIX system. POSIX unless set.
  void set_windows(bool on) { windows_ = on; }

  // The Env.
  bool windows() const override { return windows_; }
  std::optional<std::string> read_file(const std::filesystem::path& path) override EXCLUDES(mu_);
  std::optional<std::uintmax_t> file_size(const std::filesystem::path& path) override EXCLUDES(mu_);
  common::FileKind kind(const std::filesystem::path& path) override EXCLUDES(mu_);
  std::unique_ptr<common::TailFile> open_for_tail(const std::filesystem::path& path,
                                                  std::string* error) override EXCLUDES(mu_);
  std::vector<std::filesystem::path> list_folder(const std::filesystem::path& folder) override
      EXCLUDES(mu_);
  void sync_file(const std::filesystem::path&) override {}
  std::optional<std::filesystem::path> executable_path() override { return std::nullopt; }
  std::optional<std::string> var(const char* name) override EXCLUDES(mu_);
  double monotonic_seconds() override EXCLUDES(mu_);
  std::chrono::system_clock::time_point wall_now() override EXCLUDES(mu_);
  std::tm local_time(std::time_t t) override;
  void sleep_for(double seconds, std::stop_token stop) override EXCLUDES(mu_);

 private:
  struct File {
    std::string bytes;
    std::string fail_message;
    std::uintmax_t fail_from = 0;
    int failures_left = 0;
  };
  class Handle;

  static std::filesystem::path key(const std::filesystem::path& p) { return p.lexically_normal(); }
  void add_folders(const std::filesystem::path& file) REQUIRES(mu_);

  bool windows_ = false;  // set before the code under test runs
  mutable common::Mutex mu_;
  std::condition_variable_any woken_;
  std::map<std::filesystem::path, std::shared_ptr<File>> files_ GUARDED_BY(mu_);
  std::map<std::filesystem::path, bool> folders_ GUARDED_BY(mu_);
  std::map<std::string, std::string> vars_ GUARDED_BY(mu_);
  double now_ GUARDED_BY(mu_) = 1000.0;
  uint64_t sleeps_begun_ GUARDED_BY(mu_) = 0;
  int asleep_ GUARDED_BY(mu_) = 0;
};

}  // namespace test_support
