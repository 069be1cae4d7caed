// Which cards on a board are engines whose loss ruins it, the set never to be proposed for
// sale, and warnings for heroes whose powers destroy, devour, throw away or split a minion.
#pragma once

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "synergy_engine/engine.h"

namespace synergy_engine {

struct CriticalFinding {
  std::string card;
  std::string reason;  // "universal engine" or "{composition} core"
};

bool is_critical_support(const std::string& card_name);
bool is_critical_for_comp(const std::string& card_name, const std::string& comp_name);
// `comps`: no composition (universal engines only), or compositions checked in order.
std::vector<CriticalFinding> get_critical_on_board(const std::vector<std::string>& board,
                                                   const std::vector<std::string>& comps);
// The universal engines plus the critical cards of the first `top_n` playable compositions;
// the universal engines alone when the state cannot be scored, said in one console line.
std::set<std::string> get_critical_set_for_state(const Engine& e, const nlohmann::json& state,
                                                 int top_n = 3);
std::vector<std::string> get_protection_warnings(const nlohmann::json& state,
                                                 const std::vector<std::string>& best_comp = {});

}  // namespace synergy_engine
