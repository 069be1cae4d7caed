// Every combat the friendly player fought in one Power.log: both boards as they entered the
// combat (stats, golden, keywords, in board order), both heroes' health and tavern tier before
// it, and what happened (who won, the damage the loser's hero took). Read by replaying the log
// through the tracker's parser, the same way the overlay sees it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "hs_log_reader/combat_boards.h"
#include "hs_log_reader/reference_data.h"

namespace combat_extract {

struct Side {
  std::string hero;
  int64_t player_id = 0;
  int64_t health = 0;  // health with armour before the combat
  int64_t tier = 1;
  std::vector<hs_log_reader::BoardMinion> board;
};

struct RealCombat {
  int64_t turn = 0;  // the shown turn the combat belongs to
  Side friendly, enemy;
  std::string winner;  // "friendly", "enemy" or "tie"
  int64_t damage = 0;  // what the losing hero took (0 for a tie)
};

// The combats of the log at `path`, in order. A combat whose end the log does not show (the
// file ends mid-combat) is left out.
std::vector<RealCombat> extract_combats(const std::filesystem::path& path,
                                        const hs_log_reader::ReferenceData& ref);

nlohmann::ordered_json to_json(const RealCombat& c);

}  // namespace combat_extract
