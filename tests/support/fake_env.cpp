// The in-memory operating system of the tests.
#include "support/fake_env.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace test_support {

namespace fs = std::filesystem;

// Keeps files, folders, variables and a clock behind one mutex, mu_, and answers the Env calls
// from them. The test changes that state through calls such as write, remove and advance, while
// the code under test may read it or sleep on another thread. Paths are stored in the normal form
// key() gives, so a/./b and a/b are one file. An open Handle shares ownership of its File, so it
// sees later writes and can still read after remove(); it also refers to the FakeEnv, which must
// outlive it.
class FakeEnv::Handle final : public common::TailFile {
 public:
  Handle(FakeEnv& env, std::shared_ptr<File> file) : env_(env), file_(std::move(file)) {}

  common::ReadResult read_at(std::uintmax_t offset, char* out, size_t n) override {
    common::MutexLock g(env_.mu_);
    // Only a read that begins at or past fail_from uses up a failure. After fail_reads(p, m, 100,
    // 1), a read at 50 succeeds and leaves the count at 1, a read at 100 fails, and the next one
    // at 100 succeeds.
    if (file_->failures_left > 0 && offset >= file_->fail_from) {
      --file_->failures_left;
      return {0, file_->fail_message};
    }
    const std::string& b = file_->bytes;
    // Starting at or past the end gives zero bytes and no error, as when write() has shortened the
    // file below the reader's position. It also keeps the subtraction below from wrapping.
    if (offset >= b.size()) return {0, std::nullopt};
    size_t got = std::min<size_t>(n, b.size() - static_cast<size_t>(offset));
    std::memcpy(out, b.data() + offset, got);
    return {got, std::nullopt};
  }

  bool still_named_by(const fs::path& path) override {
    common::MutexLock g(env_.mu_);
    auto it = env_.files_.find(key(path));
    // A missing name counts as still named. Only another File under the path gives false: remove()
    // alone does not, but remove() and then write() does.
    return it == env_.files_.end() || it->second == file_;
  }

 private:
  FakeEnv& env_;
  std::shared_ptr<File> file_;
};

void FakeEnv::add_folders(const fs::path& file) {
  // The root is its own parent, so the second test ends the walk for absolute paths; the empty
  // test ends it for relative ones. /a/b/c.txt records /a/b and /a.
  for (fs::path p = file.parent_path(); !p.empty() && p != p.parent_path(); p = p.parent_path()) {
    folders_[p] = true;
  }
}

void FakeEnv::write(const fs::path& path, const std::string& text) {
  common::MutexLock g(mu_);
  auto& f = files_[key(path)];
  if (!f) f = std::make_shared<File>();
  f->bytes = text;
  add_folders(key(path));
}

void FakeEnv::append(const fs::path& path, const std::string& text) {
  common::MutexLock g(mu_);
  auto& f = files_[key(path)];
  if (!f) f = std::make_shared<File>();
  f->bytes += text;
  add_folders(key(path));
}

void FakeEnv::remove(const fs::path& path) {
  common::MutexLock g(mu_);
  files_.erase(key(path));
}

void FakeEnv::make_folder(const fs::path& path) {
  common::MutexLock g(mu_);
  folders_[key(path)] = true;
  add_folders(key(path));
}

void FakeEnv::set_var(const std::string& name, const std::string& value) {
  common::MutexLock g(mu_);
  vars_[name] = value;
}

void FakeEnv::fail_reads(const fs::path& path, const std::string& message, std::uintmax_t from,
                         int count) {
  common::MutexLock g(mu_);
  auto it = files_.find(key(path));
  // The failure is kept in the File, so the file must exist first, and removing it drops the
  // failure too.
  if (it == files_.end()) return;
  it->second->fail_message = message;
  it->second->fail_from = from;
  it->second->failures_left = count;
}

void FakeEnv::advance(double seconds) {
  {
    common::MutexLock g(mu_);
    now_ += seconds;
  }
  woken_.notify_all();
}

bool FakeEnv::wait_for_sleep(uint64_t n) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    {
      common::MutexLock g(mu_);
      // The count alone would stay true after the sleep had ended, so a thread must also be asleep
      // now.
      if (sleeps_begun_ >= n && asleep_ > 0) return true;
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
}

uint64_t FakeEnv::sleeps_begun() const {
  common::MutexLock g(mu_);
  return sleeps_begun_;
}

std::optional<std::string> FakeEnv::read_file(const fs::path& path) {
  common::MutexLock g(mu_);
  auto it = files_.find(key(path));
  if (it == files_.end()) return std::nullopt;
  return it->second->bytes;
}

std::optional<std::uintmax_t> FakeEnv::file_size(const fs::path& path) {
  common::MutexLock g(mu_);
  auto it = files_.find(key(path));
  if (it == files_.end()) return std::nullopt;
  return it->second->bytes.size();
}

common::FileKind FakeEnv::kind(const fs::path& path) {
  common::MutexLock g(mu_);
  if (files_.contains(key(path))) return common::FileKind::regular;
  if (folders_.contains(key(path))) return common::FileKind::directory;
  return common::FileKind::missing;
}

std::unique_ptr<common::TailFile> FakeEnv::open_for_tail(const fs::path& path, std::string* error) {
  common::MutexLock g(mu_);
  auto it = files_.find(key(path));
  if (it == files_.end()) {
    if (error) *error = "No such file or directory";
    return nullptr;
  }
  return std::make_unique<Handle>(*this, it->second);
}

std::vector<fs::path> FakeEnv::list_folder(const fs::path& folder) {
  common::MutexLock g(mu_);
  const fs::path dir = key(folder);
  std::vector<fs::path> out;
  // Named below `folder` as given, as a directory listing names its entries.
  for (const auto& [p, f] : files_) {
    if (p.parent_path() == dir) out.push_back(folder / p.filename());
  }
  for (const auto& [p, d] : folders_) {
    if (p.parent_path() == dir) out.push_back(folder / p.filename());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<std::string> FakeEnv::var(const char* name) {
  common::MutexLock g(mu_);
  auto it = vars_.find(name);
  // A variable set to an empty value reads as unset.
  if (it == vars_.end() || it->second.empty()) return std::nullopt;
  return it->second;
}

double FakeEnv::monotonic_seconds() {
  common::MutexLock g(mu_);
  return now_;
}

std::chrono::system_clock::time_point FakeEnv::wall_now() {
  common::MutexLock g(mu_);
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::duration<double>(now_)));
}

std::tm FakeEnv::local_time(std::time_t t) {
  // The fake clock's own zone is UTC.
  std::tm tm{};
  // Only the time of day is filled in; the date fields stay zero. The starting clock of 1000
  // seconds gives 00:16:40.
  tm.tm_sec = static_cast<int>(t % 60);
  tm.tm_min = static_cast<int>(t / 60 % 60);
  tm.tm_hour = static_cast<int>(t / 3600 % 24);
  return tm;
}

void FakeEnv::sleep_for(double seconds, std::stop_token stop) {
  common::MutexLock g(mu_);
  // The end time is fixed and the sleep counted under one hold of mu_, so once wait_for_sleep()
  // has seen this sleep, a later advance() counts in full towards it.
  const double until = now_ + seconds;
  ++sleeps_begun_;
  ++asleep_;
  // The wait is seen by the analysis as holding mu_ throughout, which is what it states
  // around every test of now_.
  woken_.wait(g.native(), stop, [&]() NO_THREAD_SAFETY_ANALYSIS { return now_ >= until; });
  --asleep_;
}

}  // namespace test_support
