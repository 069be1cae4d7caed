// One lock for everything written to standard output by the system's own lines.
#include "common/console.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace common {

namespace {
std::mutex& console_mutex() {
  static std::mutex m;
  return m;
}
std::atomic<bool> g_to_stderr{false};
}  // namespace

void console_to_stderr(bool on) { g_to_stderr.store(on); }

void console_raw(std::string_view text) {
  std::lock_guard<std::mutex> lock(console_mutex());
  std::FILE* out = g_to_stderr.load() ? stderr : stdout;
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
}

void console_line(std::string_view text) {
  std::string line(text);
  line.push_back('\n');
  console_raw(line);
}

void console_tagged(std::string_view tag, std::string_view text) {
  std::string line;
  line.reserve(tag.size() + text.size() + 4);
  line += '[';
  line += tag;
  line += "] ";
  line += text;
  console_line(line);
}

}  // namespace common
