// The members of the real Env that the standard library serves alike on every system.
#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

#include "common/env_real.h"
#include "common/os_text.h"

namespace common {

namespace fs = std::filesystem;

std::optional<std::string> PortableEnv::read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return s.str();
}

std::optional<std::uintmax_t> PortableEnv::file_size(const fs::path& path) {
  std::error_code ec;
  auto n = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  return n;
}

FileKind PortableEnv::kind(const fs::path& path) {
  std::error_code ec;
  auto st = fs::status(path, ec);
  if (ec || !fs::exists(st)) return FileKind::missing;
  if (fs::is_regular_file(st)) return FileKind::regular;
  if (fs::is_directory(st)) return FileKind::directory;
  return FileKind::other;
}

std::vector<fs::path> PortableEnv::list_folder(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<std::string> PortableEnv::var(const char* name) { return env_utf8(name); }

double PortableEnv::monotonic_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::chrono::system_clock::time_point PortableEnv::wall_now() {
  return std::chrono::system_clock::now();
}

void PortableEnv::sleep_for(double seconds, std::stop_token stop) {
#ifdef _WIN32
  // Short plain sleeps with a look at the stop token between them. A timed wait on a condition
  // variable woken by the stop token has been seen never to return under Wine (the reader's
  // thread then outlives stop() and the join never ends); a stop still lands within 20 ms.
  using clock = std::chrono::steady_clock;
  const auto end = clock::now() + std::chrono::duration_cast<clock::duration>(
                                      std::chrono::duration<double>(seconds));
  while (!stop.stop_requested()) {
    const auto left = end - clock::now();
    if (left <= clock::duration::zero()) return;
    std::this_thread::sleep_for(std::min<clock::duration>(left, std::chrono::milliseconds(20)));
  }
#else
  std::mutex mu;
  std::condition_variable_any cv;
  std::unique_lock<std::mutex> lock(mu);
  cv.wait_for(lock, stop, std::chrono::duration<double>(seconds), [] { return false; });
#endif
}

}  // namespace common
