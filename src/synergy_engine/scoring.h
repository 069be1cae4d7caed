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

// What composition scoring reads about the player's position. `tier`, `gold` and `max_gold`
// ride along for the callers that keep them beside the rest; scoring itself does not read them.
struct ScoringState {
  // Declared so a braced state map given to build_comp_scores reads as a map, not as this.
  ScoringState() = default;

  std::vector<std::string> board;  // card names
  std::vector<std::string> shop;
  std::vector<std::string> hand;
  std::optional<long long> tier;
  std::optional<double> gold;
  std::optional<double> max_gold;
  std::string mode = "solo";
  std::vector<std::string> active_tribes;
  std::string hero;    // empty: no hero, no favoured compositions
  double health = 30;  // the low-health bonuses

  // A state map as the command line and the other advisors give it: `board` and `shop` (lists
  // of names or maps with `name`) are required and throw ScoringStateError when missing; other
  // members absent or of another type keep the defaults above.
  static ScoringState from_json(const nlohmann::json& state);
};

Density calculate_density(const Engine& e, const std::vector<std::string>& board,
                          const std::string& mode = "solo");
bool is_comp_playable(const Composition& comp, const std::vector<std::string>& active_tribes);
std::optional<SubcompVariant> get_subcomp_variant(const std::vector<std::string>& board,
                                                  const std::string& best_comp_name);
double score_comp(const Engine& e, const Composition& comp, const Density& density,
                  const ScoringState& state);
// All sixteen rows, best first (stable: equal scores keep library order).
std::vector<CompScoreRow> build_comp_scores(const Engine& e, const ScoringState& state);
// The same for a state map: ScoringState::from_json, so a map without `board` or `shop` throws
// ScoringStateError.
std::vector<CompScoreRow> build_comp_scores(const Engine& e, const nlohmann::json& state);
bool is_duos_card(const std::string& card_name);
bool is_card_available(const Engine& e, const std::string& card_name,
                       const std::vector<std::string>& active_tribes, bool timewarp_active = false,
                       const std::string& mode = "solo");

}  // namespace synergy_engine
