// The seams to the advisors that live in libraries of their own: the combat simulator (matchup
// forecast), the discover advisor and the guide compositions (composition coach). A member
// left empty is a subsystem that is not loaded; each builder then gives its stated fallback.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "combat_engine/board_forecast.h"

namespace bg_overlay {

using Json = nlohmann::ordered_json;
using Names = std::vector<std::string>;

// The combat simulator's forecast entry points.
struct MatchupForecaster {
  // monte_carlo(friendly, enemy, iterations): the forecast map; its `friendly_winrate` is the
  // player's win percentage.
  std::function<Json(const Names& friendly, const Names& enemy, int iterations)> monte_carlo;
  // combat_heatmap(monte): the band word of a forecast.
  std::function<std::string(const Json& monte)> combat_heatmap;
  // forecast_boards(friendly, enemy, setting, iterations, seed, threads): the combats of two
  // boards given as entries (card names, or maps with live stats and keywords), from `seed`.
  std::function<combat_engine::BoardForecast(const Json& friendly, const Json& enemy,
                                             const combat_engine::CombatSetting& setting,
                                             int iterations, uint64_t seed, int threads)>
      forecast_boards;
  // Set: every forecast draws from generators seeded from it, so a state repeats exactly.
  std::optional<uint64_t> seed;
  // The calls may run on several threads at once (each combat owns its registries).
  bool thread_safe = false;

  bool available() const { return monte_carlo && combat_heatmap; }
};

// The discover advisor and the guide compositions.
struct AdvisorHooks {
  // advise_discover(state, choices, source): a map with `header`, `headline`, `choices`.
  std::function<Json(const Json& state, const Names& choices, const std::string& source)>
      advise_discover;
  // detect_committed_comp(board, threshold): a map with `comp` and `matched`, or absent.
  std::function<std::optional<Json>(const Names& board, int threshold)> detect_committed_comp;
  // recommend_vantor_comps(board, active_tribes, max_n): maps with `comp` and `matched`.
  std::function<std::vector<Json>(const Names& board, const Names& active_tribes, int max_n)>
      recommend_vantor_comps;
  // How many guide compositions the library holds.
  std::function<size_t()> guide_library_size;

  bool guide_available() const {
    return detect_committed_comp && recommend_vantor_comps && guide_library_size;
  }
};

}  // namespace bg_overlay
