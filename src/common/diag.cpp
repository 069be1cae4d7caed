// Diagnostic switches and size-capped appenders; none of them ever fails towards the caller.
#include "common/diag.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <system_error>

namespace common {

bool diag_switch(const char* variable) {
  const char* v = std::getenv(variable);
  return v != nullptr && std::string_view(v) == "1";
}

bool empty_diag_file(const std::filesystem::path& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  return static_cast<bool>(out);
}

bool append_diag_lines(const std::filesystem::path& path, const std::vector<std::string>& lines,
                       std::optional<std::uintmax_t> cap) {
  try {
    if (cap) {
      std::error_code ec;
      auto size = std::filesystem::file_size(path, ec);
      if (!ec && size > *cap) empty_diag_file(path);
    }
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (!out) return false;
    for (const auto& l : lines) {
      out.write(l.data(), static_cast<std::streamsize>(l.size()));
      out.put('\n');
    }
    return static_cast<bool>(out);
  } catch (...) {
    return false;
  }
}

std::string local_time_hms() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &now);
#else
  localtime_r(&now, &tm);
#endif
  char buf[16];
  std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
  return buf;
}

}  // namespace common
