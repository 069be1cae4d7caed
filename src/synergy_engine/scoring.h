// Composition scoring: the board's tag density against every composition, the named-card and
// hero bonuses, the lobby's tribe filter, and the shop-availability tests.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "synergy_engine/engine.h"

namespace synergy_engine {

// A scoring state without `board` or `shop`: the one caller error, which every caller catches.
class ScoringStateError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

using Density = std::unordered_map<std::string, double>;

struct CompScoreRow {
  std::string name;
  double score = 0;
  std::string plan;
  std::string difficulty;
  std::optional<SubcompVariant> subcomp;
  std::vector<std::string> tribes_required;
  bool filtered_by_tribes = false;

  nlohmann::ordered_json to_json() const;
};

// Card names from a list whose items are names or maps with `name`.
std::vector<std::string> card_names(const nlohmann::json& list);

Density calculate_density(const Engine& e, const std::vector<std::string>& board,
                          const std::string& mode = "solo");
bool is_comp_playable(const Composition& comp, const std::vector<std::string>& active_tribes);
std::optional<SubcompVariant> get_subcomp_variant(const std::vector<std::string>& board,
                                                  const std::string& best_comp_name);
double score_comp(const Engine& e, const Composition& comp, const Density& density,
                  const std::vector<std::string>& board, const std::vector<std::string>& shop,
                  const nlohmann::json& state);
// All sixteen rows, best first (stable: equal scores keep library order). Throws
// ScoringStateError when the state has no `board` or no `shop`.
std::vector<CompScoreRow> build_comp_scores(const Engine& e, const nlohmann::json& state);
bool is_duos_card(const std::string& card_name);
bool is_card_available(const Engine& e, const std::string& card_name,
                       const std::vector<std::string>& active_tribes, bool timewarp_active = false,
                       const std::string& mode = "solo");

}  // namespace synergy_engine
