// Diagnostic switches and the appenders of the diagnostic text files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/env.h"

namespace common {

// A diagnostic switch is on only when its environment variable is exactly "1".
bool diag_switch(const char* variable, Env& env = Env::real());

// Every diagnostic switch, read once (at the start of whatever writes the traces).
struct DiagSwitches {
  bool turn_debug = false;       // BGKESTREL_TURN_DEBUG: bg_turn_debug.txt
  bool cr_debug = false;         // BGKESTREL_CR_DEBUG: bg_cr_debug.txt
  bool no_debug = false;         // BGKESTREL_NO_DEBUG: bg_no_debug.txt
  bool shop_debug = false;       // BGKESTREL_SHOP_DEBUG: bg_debug_capture.txt, shop traces
  bool depletion_debug = false;  // BGKESTREL_DEPLETION_DEBUG: bg_depletion_debug.txt
  bool duos_debug = false;       // BG_KESTREL_DUOS_DEBUG: the Duos board trace
  bool any() const {
    return turn_debug || cr_debug || no_debug || shop_debug || depletion_debug || duos_debug;
  }
  static DiagSwitches from_env(Env& env = Env::real());
};

// The size past which the capped diagnostic files are emptied before the next write.
inline constexpr std::uintmax_t kDiagFileCap = 4000000;

// Appends each line followed by a line break (UTF-8, as given). With `cap`, a file larger than
// `cap` bytes is emptied first. Every failure is swallowed; returns whether the lines were written.
bool append_diag_lines(const std::filesystem::path& path, const std::vector<std::string>& lines,
                       std::optional<std::uintmax_t> cap = std::nullopt);

// Empties the file (creating it); failures are swallowed.
bool empty_diag_file(const std::filesystem::path& path);

// Local wall-clock time as "HH:MM:SS", for the diagnostic lines.
std::string local_time_hms(Env& env = Env::real());

}  // namespace common
