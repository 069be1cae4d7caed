// What the benchmarks share: the log they read (named on the command line), the reference data,
// the reader options, and the log's lines held in memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hs_log_reader/log_reader.h"
#include "hs_log_reader/reference_data.h"

namespace bench {

// The log every benchmark reads; set once by main before any benchmark runs.
void set_log_path(std::filesystem::path path);
const std::filesystem::path& log_path();

// The card and hero names from the source tree's data/ folder, loaded once.
std::shared_ptr<const hs_log_reader::ReferenceData> reference();

// Options that pin the reader to `path`, search no places and keep diagnostics in a temporary
// folder.
hs_log_reader::LogReaderOptions reader_options(const std::filesystem::path& path);

// The log read into memory once and split the way the reader splits it (line ends removed).
struct LogLines {
  std::string text;
  std::vector<std::string_view> lines;
  std::uintmax_t bytes = 0;
};
const LogLines& log_lines();

}  // namespace bench
