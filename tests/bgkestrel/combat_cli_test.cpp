// The combat simulator's command lines: simulate, analyze and bench as a user runs them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "run_command.h"

namespace {

using test::Run;

Run run(std::vector<std::string> args) { return test::run_bgkestrel(std::move(args)); }

// The command with the two boards of these tests and then `more`.
std::vector<std::string> with_boards(const char* command, std::vector<std::string> more) {
  std::vector<std::string> args = {command, "--friendly",
                                   "Titus Rivendare|Cadaver Caretaker|Tunnel Blaster", "--enemy",
                                   "Imp Gang Boss|Voidwalker"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::vector<std::string> keys(const nlohmann::ordered_json& j) {
  std::vector<std::string> out;
  for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
  return out;
}

TEST(CombatCli, SimulateWithASeedRepeatsItself) {
  auto a = run(with_boards("simulate", {"--seed", "12", "--iterations", "50", "--log"}));
  auto b = run(with_boards("simulate", {"--seed", "12", "--iterations", "50", "--log"}));
  ASSERT_EQ(a.status, 0);
  EXPECT_EQ(a.out, b.out);
  auto j = nlohmann::ordered_json::parse(a.out);
  EXPECT_EQ(keys(j), (std::vector<std::string>{"monte_carlo", "combat_heatmap", "recommendation",
                                               "simulate_combat"}));
  EXPECT_EQ(j["monte_carlo"]["iterations"], 50);
  EXPECT_FALSE(j["simulate_combat"]["replay"].empty());
}

TEST(CombatCli, SimulateNeedsBothBoards) {
  EXPECT_EQ(run({"simulate", "--friendly", "Imp Gang Boss"}).status, 2);
  EXPECT_EQ(run(with_boards("simulate", {"--iterations", "0"})).status, 2);
}

TEST(CombatCli, AnalyzePrintsTheCombinedAnalysis) {
  auto r = run({"analyze", "--board", "Titus Rivendare|Imp Gang Boss", "--enemy", "Voidwalker",
                "--seed", "3"});
  ASSERT_EQ(r.status, 0);
  auto j = nlohmann::ordered_json::parse(r.out);
  ASSERT_TRUE(j.contains("run_combat_analysis"));
  EXPECT_EQ(keys(j["run_combat_analysis"])[0], "monte_carlo");
  EXPECT_EQ(j["run_combat_analysis"]["buy_sell"]["protected"],
            nlohmann::ordered_json({"Titus Rivendare"}));
}

TEST(CombatCli, BenchPrintsTheRecordedChecksum) {
  auto r = run({"bench"});
  ASSERT_EQ(r.status, 0);
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["bench"]["checksum"], "62f11b87f23582ad");
  EXPECT_EQ(j["bench"]["combats"], 26000);
  EXPECT_GT(j["bench"]["combats_per_second"].get<double>(), 0);
}

}  // namespace
