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
#include "combat_engine/simulator.h"
#include "hs_log_reader/snapshot.h"
#include "synergy_engine/discover_ranking.h"

namespace bg_overlay {

using Json = nlohmann::ordered_json;
using Names = std::vector<std::string>;
using hs_log_reader::CardRef;

// The combat simulator's forecast entry points.
struct MatchupForecaster {
  // monte_carlo(friendly, enemy, iterations): the forecast; its `friendly_winrate` is the
  // player's win percentage.
  std::function<combat_engine::Forecast(const Names& friendly, const Names& enemy, int iterations)>
      monte_carlo;
  // combat_heatmap(monte): the band word of a forecast.
  std::function<std::string(const combat_engine::Forecast& monte)> combat_heatmap;
  // forecast_boards(friendly, enemy, setting, iterations, seed, threads): the combats of two
  // boards (a card named alone plays at its base stats, a live card with its stats and
  // keywords), from `seed`.
  std::function<combat_engine::BoardForecast(
      const std::vector<CardRef>& friendly, const std::vector<CardRef>& enemy,
      const combat_engine::CombatSetting& setting, int iterations, uint64_t seed, int threads)>
      forecast_boards;
  // Set: every forecast draws from generators seeded from it, so a state repeats exactly.
  std::optional<uint64_t> seed;
  // The calls may run on several threads at once (each combat owns its registries).
  bool thread_safe = false;

  bool available() const { return monte_carlo && combat_heatmap; }
};

// What the discover advisor is told besides the choices: the composition to rank for and the
// tavern tier.
struct DiscoverQuery {
  std::string best_comp;
  int tavern_tier = 4;
};

// The discover advisor's answer; an absent header or headline shows the panel's default.
struct DiscoverAdvice {
  std::optional<std::string> header;
  std::optional<std::string> headline;
  std::vector<synergy_engine::RankedChoice> choices;  // best first
};

// A guide composition matched against the board: the composition's record (it points into the
// guide library, which outlives the context) and the owned core cards.
struct GuideMatch {
  const Json* comp = nullptr;
  Names matched;
};

// The discover advisor and the guide compositions.
struct AdvisorHooks {
  // advise_discover(query, choices, source): the ranked choices with the panel's header.
  std::function<DiscoverAdvice(const DiscoverQuery& query, const Names& choices,
                               const std::string& source)>
      advise_discover;
  // detect_committed_comp(board, threshold): the composition the board is committed to, or
  // absent.
  std::function<std::optional<GuideMatch>(const Names& board, int threshold)> detect_committed_comp;
  // recommend_vantor_comps(board, active_tribes, max_n): the best compositions, best first.
  std::function<std::vector<GuideMatch>(const Names& board, const Names& active_tribes, int max_n)>
      recommend_vantor_comps;
  // How many guide compositions the library holds.
  std::function<size_t()> guide_library_size;

  bool guide_available() const {
    return detect_committed_comp && recommend_vantor_comps && guide_library_size;
  }
};

}  // namespace bg_overlay
