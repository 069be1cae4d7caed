// The log tracker's own command line: a live one-line summary, or the replay of a whole log.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hs_log_reader/log_places.h"
#include "hs_log_reader/snapshot.h"

namespace hs_log_reader {

// Runs the command line with its arguments (without the program name); returns the exit status.
// `places` is where logs are looked for (the machine's places by default).
int run_reader_cli(const std::vector<std::string>& args);

// The member value in the console's plain form: text as it is, everything else as JSON.
std::string plain_value(const nlohmann::ordered_json& v);

// The "=== FINAL STATE ===" block of a replay.
std::vector<std::string> final_state_lines(const MatchSnapshot& s);

}  // namespace hs_log_reader
