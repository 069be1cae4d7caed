// The combat simulator's command lines: simulate, analyze and bench as a user runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "run_command.h"

namespace {

using test::Run;

// These tests run simulated combats from the command line and check the printed JSON. Combats are
// random, so the tests either fix the seed, pick boards whose result is certain, or check
// properties that hold for any outcome. The helpers below build the shared pair of boards and list
// a document's keys in printed order. The last test replays a real recorded game and is skipped
// where that file is absent.
Run run(std::vector<std::string> args) { return test::run_bgkestrel(std::move(args)); }

// The command with the two boards of these tests and then `more`.
std::vector<std::string> with_boards(const char* command, std::vector<std::string> more) {
  std::vector<std::string> args = {command, "--friendly",
                                   "Titus Rivendare|Cadaver Caretaker|Tunnel Blaster", "--enemy",
                                   "Imp Gang Boss|Voidwalker"};
  // The extra options follow the boards, so {"--iterations", "0"} gives seven arguments: the
  // command, two options with their boards, and this pair.
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The argument has to be an ordered_json, because only that type still holds the order in which
// the program printed the keys.
std::vector<std::string> keys(const nlohmann::ordered_json& j) {
  std::vector<std::string> out;
  for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
  return out;
}

TEST(CombatCli, SimulateWithASeedRepeatsItself) {
  auto a = run(with_boards("simulate", {"--seed", "12", "--iterations", "50", "--log"}));
  auto b = run(with_boards("simulate", {"--seed", "12", "--iterations", "50", "--log"}));
  ASSERT_EQ(a.status, 0);
  // The whole output is compared, so a single unseeded random choice or a printed running time
  // would make the two runs differ.
  EXPECT_EQ(a.out, b.out);
  auto j = nlohmann::ordered_json::parse(a.out);
  EXPECT_EQ(keys(j),
            (std::vector<std::string>{"monte_carlo", "combat_heatmap", "recommendation", "forecast",
                                      "damage_distribution", "simulate_combat"}));
  EXPECT_EQ(j["monte_carlo"]["iterations"], 50);
  EXPECT_FALSE(j["simulate_combat"]["replay"].empty());
}

TEST(CombatCli, SimulateNeedsBothBoards) {
  EXPECT_EQ(run({"simulate", "--friendly", "Imp Gang Boss"}).status, 2);
  // Both boards are present here, so the refusal can only come from the iteration count of 0.
  EXPECT_EQ(run(with_boards("simulate", {"--iterations", "0"})).status, 2);
}

TEST(CombatCli, AnalyzePrintsTheCombinedAnalysis) {
  auto r = run({"analyze", "--board", "Titus Rivendare|Imp Gang Boss", "--enemy", "Voidwalker",
                "--seed", "3"});
  ASSERT_EQ(r.status, 0);
  auto j = nlohmann::ordered_json::parse(r.out);
  ASSERT_TRUE(j.contains("run_combat_analysis"));
  EXPECT_EQ(keys(j["run_combat_analysis"])[0], "monte_carlo");
  // One braced string makes a one-element array, so the Imp Gang Boss on the same board must not
  // be listed as protected.
  EXPECT_EQ(j["run_combat_analysis"]["buy_sell"]["protected"],
            nlohmann::ordered_json({"Titus Rivendare"}));
}

TEST(CombatCli, BenchPrintsTheRecordedChecksum) {
  auto r = run({"bench"});
  ASSERT_EQ(r.status, 0);
  auto j = nlohmann::json::parse(r.out);
  // The checksum and the number of combats are fixed, so a change to the simulator that alters the
  // checksummed results shows up here. Speed depends on the machine and only has to be above zero.
  EXPECT_EQ(j["bench"]["checksum"], "431f0c77bb6117ff");
  EXPECT_EQ(j["bench"]["combats"], 26000);
  EXPECT_GT(j["bench"]["combats_per_second"].get<double>(), 0);
}

}  // namespace

namespace {

TEST(CombatCli, SimulateTakesBoardsWithStats) {
  // An entry is a name, then attack/health, then optional words, with "|" between minions. Spaces
  // inside the name are allowed, as the stats mark where it ends.
  auto r = run({"simulate", "--friendly", "Tavern Tempest 19/14 ds taunt|Sellemental 11/8 golden",
                "--enemy", "Imp Gang Boss 2/4", "--seed", "3", "--iterations", "300", "--threads",
                "2", "--friendly-tier", "5", "--enemy-health", "4"});
  ASSERT_EQ(r.status, 0);
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["forecast"]["win"], 100.0);
  // Damage to the losing hero includes the winner's tavern tier, so tier 5 alone exceeds the
  // enemy's health of 4 and every win is also lethal.
  EXPECT_EQ(j["forecast"]["lethal_dealt"], 100.0);
  EXPECT_EQ(j["forecast"]["iterations"], 300);
  EXPECT_FALSE(j["damage_distribution"]["dealt"].empty());
}

TEST(CombatCli, SimulateBoardErrorsAreOneLineAndStatusTwo) {
  // The first board has a health that is not a number, and the second has valid stats followed by
  // a word that is not known.
  for (const char* board : {"Tavern Tempest 19/x", "Tavern Tempest 19/14 flying"}) {
    auto r = run({"simulate", "--friendly", board, "--enemy", "Imp Gang Boss"});
    EXPECT_EQ(r.status, 2) << board;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST(CombatCli, RealGameStateForecastsTheNextOpponentsSeenBoard) {
  const std::string log =
      std::string(BGK_REAL_FIXTURES_DIR) + "/battlegrounds_shopping.annotated.log";
  // The reference games are optional, so a checkout without them reports a skipped test and not a
  // failure.
  if (!std::filesystem::exists(log)) GTEST_SKIP() << "reference games not present";
  auto r = run({"state", "--seed", "1", "--replay", log});
  ASSERT_EQ(r.status, 0);
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["pace"]["max_gold"], 10);
  EXPECT_NE(j["pace"]["label"], "\xE2\x80\x94");
  const auto& p = j["combat_prediction"];
  EXPECT_EQ(p["opponent"], "The Great Akazamzarak");
  EXPECT_EQ(p["player_id"], 3);
  EXPECT_EQ(p["board_turn"], 5);
  EXPECT_EQ(p["stale"], true);  // seen three turns ago
  // The sum is allowed a small gap because the shares may be rounded one by one: three times 33.3
  // gives 99.9, which passes.
  EXPECT_NEAR(p["win"].get<double>() + p["tie"].get<double>() + p["loss"].get<double>(), 100, 0.2);
  ASSERT_FALSE(j["threats"].empty());
  // The start value lies below any percentage, so the first threat passes. After that the win rate
  // may stay level or rise: 20, 20, 45 passes, while 45 followed by 20 fails.
  double last = -1;
  for (const auto& t : j["threats"]) {
    EXPECT_GE(t["winrate"].get<double>(), last);  // most dangerous first
    last = t["winrate"].get<double>();
  }
}

}  // namespace
