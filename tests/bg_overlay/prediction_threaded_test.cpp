// The next combat's forecast: a first answer at once, refinement in the background up to the
// most combats while the recruit phase lasts, and no more work once the phase ends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "bg_overlay/forecast_prediction.h"
#include "hs_log_reader/snapshot.h"

namespace bg_overlay {
namespace {

namespace ce = combat_engine;

// A simulator that wins every combat, slowly enough that a phase can end mid-refinement.
MatchupForecaster slow_winner(std::atomic<int>& combats) {
  MatchupForecaster f;
  f.seed = 1;
  f.forecast_boards = [&combats](const std::vector<CardRef>&, const std::vector<CardRef>&,
                                 const ce::CombatSetting& s, int n, uint64_t, int) {
    // The heroes' tiers and health reach the simulator.
    EXPECT_EQ(s.friendly_tier, 4);
    EXPECT_EQ(s.enemy_tier, 3);
    EXPECT_EQ(s.friendly_health, 20);
    EXPECT_EQ(s.enemy_health, 7);
    // The 2 ms wait applies to batches of more than one combat and stretches refinement out, so a
    // test can change the phase while batches are still running.
    std::this_thread::sleep_for(std::chrono::milliseconds(n > 1 ? 2 : 0));
    combats += n;
    ce::BoardForecast r;
    // Each combat is a win that deals 7 and takes 0, so the forecast reads 100 percent with a top
    // damage of 7 however many combats have run.
    r.iterations = r.wins = n;
    r.dealt[7] = n;
    r.taken[0] = n;
    return r;
  };
  return f;
}

hs_log_reader::MatchSnapshot typed(const Json& doc) { return hs_log_reader::from_json(doc); }

// Player 5 is both the next enemy and the owner of the one recorded board, which is the match a
// forecast needs. That board dates from turn 4 while the match is at turn 6.
Json snapshot_doc(const char* phase) {
  return Json{
      {"phase", phase},
      {"turn", 6},
      {"tavern_tier", 4},
      {"health", 20},
      {"board", Json::array({Json{{"name", "A"}, {"atk", 5}, {"hp", 5}}})},
      {"enemy_info", {{"name", "Rival"}, {"player_id", 5}, {"health", 7}, {"tavern_tier", 3}}},
      {"opponent_boards",
       Json::array({Json{{"player_id", 5},
                         {"hero", "Rival"},
                         {"tier", 3},
                         {"turn", 4},
                         {"board", Json::array({Json{{"name", "B"}, {"atk", 1}, {"hp", 1}}})}}})}};
}

hs_log_reader::MatchSnapshot snapshot(const char* phase) { return typed(snapshot_doc(phase)); }

bool wait_for(const std::function<bool()>& done) {
  // At most 2000 waits of 5 ms, about ten seconds, so a refinement that never finishes fails the
  // test instead of hanging it.
  for (int i = 0; i < 2000 && !done(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Asked once more after the loop, so a condition that turns true during the last wait still
  // counts.
  return done();
}

TEST(Prediction, RefinesInTheBackgroundUpToTheMostCombats) {
  // Declared before the refiner and so destroyed after it: background batches add to this counter
  // through a captured reference.
  std::atomic<int> combats{0};
  MatchupForecaster f = slow_winner(combats);
  PredictionRefiner refiner;
  refiner.set_background(true);
  Json p = _build_combat_prediction(f, refiner, snapshot("recruit"));
  EXPECT_EQ(p["iterations"], kFirstCombats);
  EXPECT_EQ(p["opponent"], "Rival");
  EXPECT_EQ(p["player_id"], 5);
  EXPECT_EQ(p["board_turn"], 4);
  EXPECT_EQ(p["stale"], true);
  EXPECT_EQ(p["win"], 100.0);
  EXPECT_EQ(p["damage_dealt"]["max"], 7);
  // Without this wait the second call could read a half-refined count.
  ASSERT_TRUE(wait_for([&] { return !refiner.working(); }));
  p = _build_combat_prediction(f, refiner, snapshot("recruit"));
  EXPECT_EQ(p["iterations"], kMaxCombats);
  EXPECT_EQ(combats.load(), kMaxCombats);  // nothing runs past the most combats
}

TEST(Prediction, RefinementStopsWhenThePhaseEnds) {
  std::atomic<int> combats{0};
  MatchupForecaster f = slow_winner(combats);
  PredictionRefiner refiner;
  refiner.set_background(true);
  _build_combat_prediction(f, refiner, snapshot("recruit"));
  // Going past the first batch proves that background work has begun, so the phase change below
  // lands in the middle of refinement.
  ASSERT_TRUE(wait_for([&] { return combats.load() > kFirstCombats; }));
  // The call with the combat phase must itself stop the work: working() is checked right after it,
  // with no wait between.
  Json p = _build_combat_prediction(f, refiner, snapshot("combat"));
  EXPECT_FALSE(refiner.working());
  const int at_end = combats.load();
  EXPECT_LT(at_end, kMaxCombats);
  // Batches take about 2 ms here, so one still running would show in the counter within 50 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(combats.load(), at_end);
  EXPECT_EQ(_build_combat_prediction(f, refiner, snapshot("combat"))["iterations"],
            p["iterations"]);
}

TEST(Prediction, EmptyWithoutTheNextOpponentsBoard) {
  std::atomic<int> combats{0};
  MatchupForecaster f = slow_winner(combats);
  PredictionRefiner refiner;
  Json s = snapshot_doc("recruit");
  // Only player 5 has a recorded board, so enemy 6 leaves nothing to fight against.
  s["enemy_info"]["player_id"] = 6;
  EXPECT_EQ(_build_combat_prediction(f, refiner, typed(s)), Json::object());
  EXPECT_EQ(_build_combat_prediction(f, refiner, typed(Json{{"phase", "recruit"}})),
            Json::object());
  EXPECT_EQ(_build_threats(f, typed(Json{{"phase", "recruit"}})), Json::array());
}

}  // namespace
}  // namespace bg_overlay
