// Quick board analyses from card names and fixed tables, and the combined analysis of a state.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "combat_engine/knowledge.h"
#include "combat_engine/rng.h"

namespace synergy_engine {
struct Engine;
}

namespace combat_engine {

using ojson = nlohmann::ordered_json;

int board_value(const CombatKnowledge& k, const std::vector<std::string>& board);
ojson scaling_forecast(const std::vector<std::string>& board);
ojson discover_pick(const std::vector<std::string>& options, const nlohmann::json* state = nullptr);
ojson pair_probability(const std::vector<std::string>& board,
                       const std::vector<std::string>* hand = nullptr);
// Enemy boards are lists of names or of unit records (maps with `name`); the first element
// decides which.
std::vector<std::string> opponent_memory(const CombatKnowledge& k, const nlohmann::json& enemy);
std::string scam_counter(const CombatKnowledge& k, const nlohmann::json& enemy);
std::vector<std::string> attack_order(const CombatKnowledge& k,
                                      const std::vector<std::string>& board);
// `engine` supplies the state's critical set; null leaves only the universal engines.
ojson buy_sell_sim(const CombatKnowledge& k, const std::vector<std::string>& board,
                   const nlohmann::json* analysis = nullptr, const nlohmann::json* state = nullptr,
                   const synergy_engine::Engine* engine = nullptr);
std::vector<std::string> demon_fodder_advice(const CombatKnowledge& k, const nlohmann::json& state);
// Board elements are names or unit records.
ojson solve_position(const CombatKnowledge& k, const nlohmann::json& board);
ojson run_combat_analysis(const CombatKnowledge& k, const nlohmann::json& state,
                          const synergy_engine::Engine* engine = nullptr, Rng& rng = default_rng());

// The fixed tables, in their given order.
const std::vector<std::pair<const char*, int>>& scaling_points();        // _SCALING_POINTS
const std::vector<std::pair<const char*, int>>& discover_priority();     // _DISCOVER_PRIORITY
const std::vector<std::pair<const char*, const char*>>& buy_priority();  // _BUY_PRIORITY
const std::vector<const char*>& back_row_cards();                        // _BACK_ROW_CARDS
const std::vector<const char*>& demon_fodder_generators();               // _DEMON_FODDER_GENERATORS

}  // namespace combat_engine
