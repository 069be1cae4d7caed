// The forecasts of the lobby's tribes run at once when the simulator allows it, and still come
// out sorted, with failures left out.
#include <gtest/gtest.h>

#include <atomic>

#include "bg_overlay/forecast.h"
#include "overlay_fixture.h"

namespace bg_overlay {
namespace {

TEST(ParallelForecast, SameRowsAsOneAtATime) {
  test::SmallWorld w({});
  std::atomic<int> calls{0};
  auto make = [&](bool thread_safe) {
    MatchupForecaster f;
    f.thread_safe = thread_safe;
    f.monte_carlo = [&](const Names&, const Names& enemy, int) {
      ++calls;
      if (enemy[0] == "Peggy Sturdybone") throw std::runtime_error("boom");
      combat_engine::Forecast monte;
      monte.friendly_winrate = 10.0 * static_cast<double>(enemy[0].size() % 7);
      return monte;
    };
    f.combat_heatmap = [](const combat_engine::Forecast&) { return std::string("CONTESTED"); };
    return f;
  };
  GradedBoard board = test::graded(Json::array({"A", "B", "C"}));
  Names lobby = {"Beast", "Demon", "Pirate", "Naga", "Mech", "Undead"};
  w.ctx->forecaster = make(false);
  auto one = _build_matchup_forecast(*w.ctx, board, lobby);
  w.ctx->forecaster = make(true);
  auto many = _build_matchup_forecast(*w.ctx, board, lobby);
  EXPECT_EQ(calls.load(), 12);
  ASSERT_EQ(one.size(), 5u);
  ASSERT_EQ(many.size(), one.size());
  for (size_t i = 0; i < one.size(); ++i) EXPECT_EQ(many[i].to_json(), one[i].to_json());
}

}  // namespace
}  // namespace bg_overlay
