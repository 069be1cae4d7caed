// Decisions on top of grading: what to sell first, whether the player has committed to the
// best composition, and what switching to another composition would cost.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "synergy_engine/grading.h"
#include "synergy_engine/scoring.h"

namespace synergy_engine {

struct SellEntry {
  std::string card;
  std::string tag;  // "fill" or "support"
  int rank = 0;     // 1 for the first to sell
};

struct PivotItem {
  std::string card;
  std::string old_tag;
  std::string new_tag;
};

struct PivotSummary {
  std::vector<PivotItem> cards_kept;
  std::vector<PivotItem> cards_lost;
  std::vector<std::string> cores_needed;
  double cost_pct = 0;
  bool recommend = false;
  std::string reason;

  nlohmann::ordered_json to_json() const;
};

// The keep-worth of one board entry (a map with live stats); higher means sell later.
double _sell_score_for_entry(const Grader& g, const nlohmann::json& entry);
// Fill cards then support cards, each weakest first; core cards are never offered.
std::vector<SellEntry> sell_order(const Grader& g, const nlohmann::json& board,
                                  const std::string& comp_name,
                                  std::optional<int> current_tier = std::nullopt);
// The composition the board has visibly committed to, or absent.
std::optional<std::string> detect_locked_comp(const Grader& g,
                                              const std::vector<std::string>& board,
                                              const std::vector<CompScoreRow>& comp_scores);
PivotSummary get_pivot_summary(const Grader& g, const std::vector<std::string>& board,
                               const std::string& current_comp, const std::string& alt_comp,
                               std::optional<int> current_tier = std::nullopt);

}  // namespace synergy_engine
