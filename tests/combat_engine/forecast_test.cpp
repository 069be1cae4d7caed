// The forecast: rates and their rounding, bands and advice, seeded repeatability, the fair coin,
// and the recorded bench checksum.
#include <gtest/gtest.h>

#include <tuple>

#include "combat_engine/bench_matchups.h"
#include "combat_fixture.h"

namespace combat_engine::test {
namespace {

CombatKnowledge plain_cards() {
  return knowledge(json::array({card("One", "Beast", 1, 1), card("Big", "Beast", 5, 10)}));
}

TEST(Forecast, EmptyBoards) {
  auto k = plain_cards();
  Rng rng(1);
  auto f = monte_carlo(k, {}, {"One"}, 200, nullptr, nullptr, rng);
  EXPECT_EQ(f.friendly_winrate, 0.0);
  EXPECT_EQ(f.enemy_winrate, 100.0);
  EXPECT_EQ(f.draw_rate, 0.0);
  EXPECT_EQ(f.iterations, 200);
  EXPECT_EQ(monte_carlo(k, {}, {}, 200, nullptr, nullptr, rng).draw_rate, 100.0);
}

TEST(Forecast, RatesRoundToATenthWithTiesToEven) {
  struct Case {
    int count, total;
    double rate;
  } cases[] = {
      {1, 3, 33.3},  {2, 3, 66.7},      {1, 200, 0.5}, {1, 400, 0.2},  // 0.25, an exact tie
      {3, 400, 0.8},                                                   // 0.75, tie to the even 8
      {1, 8, 12.5},  {200, 200, 100.0}, {0, 7, 0.0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(_rate(c.count, c.total), c.rate) << c.count << "/" << c.total;
  }
}

TEST(Forecast, BandsAndAdvice) {
  struct Case {
    double rate;
    const char* band;
    const char* advice;
  } cases[] = {
      {75, "DOMINANT", "Push aggressively - dominant board."},
      {74.9, "FAVORED", "Scale while stabilizing - slightly favored."},
      {60, "FAVORED", "Scale while stabilizing - slightly favored."},
      {55, "FAVORED", "Scale while stabilizing - slightly favored."},
      {45, "CONTESTED", "Contested - upgrade or tech immediately."},
      {44.5, "LOSING", "Roll for immediate power - board losing."},
  };
  for (const auto& c : cases) {
    Forecast f{c.rate, 0, 0, 200};
    EXPECT_EQ(combat_heatmap(f), c.band) << c.rate;
    EXPECT_EQ(recommendation(f), c.advice) << c.rate;
  }
}

TEST(Forecast, SameSeedSameResult) {
  const auto& k = bench_knowledge();
  const auto& m = bench_matchups()[0];
  Rng a(77), b(77);
  auto fa = monte_carlo(k, m.friendly, m.enemy, 200, nullptr, nullptr, a);
  auto fb = monte_carlo(k, m.friendly, m.enemy, 200, nullptr, nullptr, b);
  EXPECT_EQ(fa.to_json(), fb.to_json());
  Rng la(5), lb(5);
  EXPECT_EQ(simulate_combat(k, m.friendly, m.enemy, nullptr, nullptr, la).to_json(),
            simulate_combat(k, m.friendly, m.enemy, nullptr, nullptr, lb).to_json());
}

// A match-up runner takes start of combat once and replays it; every combat must still be the
// one a fresh load and a full run give, unit for unit. The bench's match-ups hold every
// start-of-combat effect it plays (a Stitched Salvager's kill, Promo-Drake's buff, the Kodo
// budget); the friendly side also has a hand.
TEST(Forecast, RunnerReplaysStartOfCombatExactly) {
  const auto& k = bench_knowledge();
  const std::vector<std::string> hand = {"Junkbot", "Mama Bear"};
  for (const auto& m : bench_matchups()) {
    MatchupRunner runner(k, m.friendly, m.enemy, &hand, nullptr);
    Lineup f(k, m.friendly, &hand), e(k, m.enemy);
    Combat fresh(k, default_rng());
    Rng a(m.seed), b(m.seed);
    for (int i = 0; i < 50; ++i) {
      const Winner w = runner.play(a);
      fresh.set_rng(b);
      fresh.load(f, e);
      ASSERT_EQ(w, fresh.run(f.hand(), e.hand())) << m.label << " combat " << i;
      const Combat& c = runner.last();
      ASSERT_EQ(c.rounds(), fresh.rounds()) << m.label << " combat " << i;
      for (int s = 0; s < 2; ++s) {
        ASSERT_EQ(c.board(s).size, fresh.board(s).size) << m.label << " combat " << i;
        ASSERT_EQ(c.death_count(s), fresh.death_count(s)) << m.label << " combat " << i;
        ASSERT_EQ(c.kodo_budget(s), fresh.kodo_budget(s)) << m.label << " combat " << i;
        for (int u = 0; u < c.board(s).size; ++u) {
          const Unit &x = c.board(s).units[u], &y = fresh.board(s).units[u];
          ASSERT_EQ(std::tie(*x.name, x.atk, x.health, x.dead),
                    std::tie(*y.name, y.atk, y.health, y.dead))
              << m.label << " combat " << i << " side " << s << " unit " << u;
        }
      }
    }
  }
}

TEST(Forecast, FirstAttackerIsAFairCoin) {
  // Seed 2024, 20000 combats of One against Big, counting which side swings first: the standard
  // deviation is 0.35 points; the tolerance of 1.5 points is over four of them.
  auto k = plain_cards();
  Rng rng(2024);
  int friendly_first = 0;
  const int n = 20000;
  for (int i = 0; i < n; ++i) {
    auto r = simulate_combat(k, {"One"}, {"Big"}, nullptr, nullptr, rng);
    auto swing = std::find_if(r.replay.begin(), r.replay.end(),
                              [](const std::string& l) { return l.find(" -> ") != l.npos; });
    ASSERT_NE(swing, r.replay.end());
    friendly_first += swing->rfind("One ", 0) == 0 ? 1 : 0;
  }
  EXPECT_NEAR(100.0 * friendly_first / n, 50.0, 1.5);
  // A 1/1 against a 1/1 trades whoever attacks first: both die in the first attack.
  auto f = monte_carlo(k, {"One"}, {"One"}, 2000, nullptr, nullptr, rng);
  EXPECT_EQ(f.draw_rate, 100.0);
}

TEST(Forecast, ResultRecordShape) {
  auto k = plain_cards();
  Rng rng(3);
  auto r = simulate_combat(k, {"Big", "One"}, {"One"}, nullptr, nullptr, rng);
  auto j = r.to_json();
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"winner", "replay", "friendly_remaining", "enemy_remaining",
                                      "friendly_stats", "enemy_stats", "rounds"}));
  EXPECT_EQ(r.winner, "friendly");
  EXPECT_EQ(r.enemy_remaining, 0);
  EXPECT_EQ(r.friendly_remaining, static_cast<int>(r.friendly_stats.size()));
  EXPECT_EQ(std::get<0>(r.friendly_stats[0]), "Big");
}

// The bench's checksum, also recorded in the README. A change here means combat behaviour changed:
// check the change is meant, then record the new value in both places.
TEST(Bench, ChecksumIsRecorded) {
  auto t = run_bench(kBenchCombatsPerMatchup);
  EXPECT_EQ(t.combats, 13 * kBenchCombatsPerMatchup);
  EXPECT_EQ(t.checksum, 0x431f0c77bb6117ffull);
}

}  // namespace
}  // namespace combat_engine::test
