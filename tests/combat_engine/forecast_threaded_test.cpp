// Forecasts on several threads at once: every combat owns its state, so they agree with the same
// forecasts run one after another.
#include <gtest/gtest.h>

#include <thread>

#include "combat_engine/bench_matchups.h"
#include "combat_fixture.h"

namespace combat_engine::test {
namespace {

TEST(ForecastThreads, SeveralThreadsAgreeWithOneThread) {
  // Every combat owns its state, so forecasts of different match-ups may run side by side.
  const auto& k = bench_knowledge();
  std::vector<Forecast> alone, together(4);
  for (int i = 0; i < 4; ++i) {
    Rng rng(900 + i);
    const auto& m = bench_matchups()[i];
    alone.push_back(monte_carlo(k, m.friendly, m.enemy, 200, nullptr, nullptr, rng));
  }
  std::vector<std::thread> threads;
  threads.reserve(4);
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      Rng rng(900 + i);
      const auto& m = bench_matchups()[i];
      together[i] = monte_carlo(k, m.friendly, m.enemy, 200, nullptr, nullptr, rng);
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(alone[i].to_json(), together[i].to_json());
}

}  // namespace
}  // namespace combat_engine::test
