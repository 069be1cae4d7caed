// The matchup forecast: the player's board against a typical board of every lobby tribe,
// the likely losses first.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "bg_overlay/cards.h"
#include "bg_overlay/context.h"
#include "bg_overlay/json_util.h"

namespace bg_overlay {

struct MatchupRow {
  std::string tribe;
  double winrate = 0;  // one decimal
  std::string heatmap;
  bool is_threat = false;

  Json to_json() const;
};

inline constexpr int kForecastIterations = 200;

// The representative board of each tribe, in table order.
const std::vector<std::pair<std::string, std::vector<std::string>>>&
tribe_sample_boards();  // _TRIBE_SAMPLE_BOARDS

// The sample-board key a lobby tribe stands for, or empty when none.
std::string _sample_board_key(const std::string& tribe);

std::vector<MatchupRow> _build_matchup_forecast(const OverlayContext& ctx, const GradedBoard& board,
                                                const std::vector<std::string>& active_tribes);

}  // namespace bg_overlay
