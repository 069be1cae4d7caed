// Replaying a log turn by turn: the moment of each committed recruit turn, for the commands that
// print one document per turn.
#pragma once

#include <functional>
#include <string>

#include "hs_log_reader/log_reader.h"

namespace bgkestrel {

// Replays `log` through `reader`, calling `at_turn` at the last line before each recruit
// half-turn hands over to its combat, and once more at the end when the game stops during a
// recruit half-turn.
void replay_each_turn(hs_log_reader::LogReader& reader, const std::filesystem::path& log,
                      const std::function<void()>& at_turn);

}  // namespace bgkestrel
