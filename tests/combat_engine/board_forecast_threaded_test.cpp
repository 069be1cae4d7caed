// A forecast spread over threads: every combat counted once, and a seeded one repeats.
#include <gtest/gtest.h>

#include "combat_engine/board_forecast.h"
#include "combat_fixture.h"

namespace combat_engine {
namespace {

using test::card;

TEST(ThreadedBoardForecast, EveryCombatCountedAndSeededRunsRepeat) {
  const auto k =
      test::knowledge(test::json::array({card("Brute", "Neutral", 6, 6, {{"tier", 3}}),
                                         card("Guard", "Neutral", 3, 9, {{"taunt", true}})}));
  Lineup f(k, parse_board_text(k, "Brute 6/6|Guard 3/9 taunt|Brute 4/4 ds"));
  Lineup e(k, parse_board_text(k, "Brute 7/7|Guard 2/12 taunt|Brute 3/5 reborn"));
  auto run = [&](int threads) {
    Rng rng(42);
    return forecast_boards(k, f, e, {3, 3, 20, 20, 0}, 10001, rng, threads);
  };
  const auto a = run(4), b = run(4), one = run(1);
  EXPECT_EQ(a.iterations, 10001);
  EXPECT_EQ(a.wins + a.losses + a.ties, 10001);
  int dealt = 0;
  for (int n : a.dealt) dealt += n;
  EXPECT_EQ(dealt, 10001);
  EXPECT_EQ(a.wins, b.wins);
  EXPECT_EQ(a.dealt, b.dealt);
  EXPECT_EQ(a.taken, b.taken);
  // Different draws, the same match-up: the rates agree within sampling noise.
  EXPECT_NEAR(a.win_pct(), one.win_pct(), 3.0);
}

}  // namespace
}  // namespace combat_engine
