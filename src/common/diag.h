// Diagnostic switches and the appenders of the diagnostic text files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// A diagnostic switch is on only when its environment variable is exactly "1".
bool diag_switch(const char* variable);

// The size past which the capped diagnostic files are emptied before the next write.
inline constexpr std::uintmax_t kDiagFileCap = 4000000;

// Appends each line followed by a line break (UTF-8, as given). With `cap`, a file larger than
// `cap` bytes is emptied first. Every failure is swallowed; returns whether the lines were written.
bool append_diag_lines(const std::filesystem::path& path, const std::vector<std::string>& lines,
                       std::optional<std::uintmax_t> cap = std::nullopt);

// Empties the file (creating it); failures are swallowed.
bool empty_diag_file(const std::filesystem::path& path);

// Local wall-clock time as "HH:MM:SS", for the diagnostic lines.
std::string local_time_hms();

}  // namespace common
