// Diagnostic switches and size-capped appenders; none of them ever fails towards the caller.
#include "common/diag.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <exception>
#include <fstream>
#include <system_error>

#include "common/console.h"
#include "common/os_text.h"

namespace common {

bool diag_switch(const char* variable, Env& env) {
  auto v = env.var(variable);
  return v && *v == "1";
}

DiagSwitches DiagSwitches::from_env(Env& env) {
  DiagSwitches s;
  s.turn_debug = diag_switch("BGKESTREL_TURN_DEBUG", env);
  s.cr_debug = diag_switch("BGKESTREL_CR_DEBUG", env);
  s.no_debug = diag_switch("BGKESTREL_NO_DEBUG", env);
  s.shop_debug = diag_switch("BGKESTREL_SHOP_DEBUG", env);
  s.depletion_debug = diag_switch("BGKESTREL_DEPLETION_DEBUG", env);
  s.duos_debug = diag_switch("BG_KESTREL_DUOS_DEBUG", env);
  return s;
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
  } catch (const std::exception& e) {
    // A diagnostic file never stops the program; the failure is said once per file.
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) {
      console_line("[diagnostics] could not write " + path_to_utf8(path) + ": " + e.what());
    }
    return false;
  }
}

std::string local_time_hms(Env& env) {
  std::tm tm = env.local_time(std::chrono::system_clock::to_time_t(env.wall_now()));
  char buf[16];
  std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
  return buf;
}

}  // namespace common
