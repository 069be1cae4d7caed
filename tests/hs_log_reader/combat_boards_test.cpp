// The boards seen in combat on a real game: every opponent's last board with its tier and turn,
// the friendly board as it entered the last combat, and the gold the turn started with.
// Skipped where the reference games are not beside this checkout.
#include <gtest/gtest.h>

#include "hs_log_reader/log_reader.h"
#include "support/test_support.h"

namespace hs_log_reader {
namespace {

TEST(CombatBoards, RealGameKeepsEachOpponentsLastBoard) {
  auto dir = test_support::real_fixtures_dir();
  if (!dir) GTEST_SKIP() << "reference games not present";
  test_support::TempDir tmp;
  LogReaderOptions o;
  o.path = *dir / "battlegrounds_shopping.annotated.log";
  o.places = LogPlaces{};
  o.start_at_end = false;
  o.reference = std::make_shared<const ReferenceData>(ReferenceData::load(
      common::Folders{test_support::source_dir(), test_support::source_dir(), std::nullopt}));
  o.diag = DiagFolders{tmp.path(), tmp.path()};
  LogReader reader(o);
  auto s = reader.replay_file();
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->max_gold, 10);

  // The friendly board of the last combat (turn 7), in board order with live stats.
  ASSERT_EQ(s->combat_boards.friendly_turn, 7);
  ASSERT_FALSE(s->combat_boards.friendly.empty());
  const BoardMinion& first = s->combat_boards.friendly[0];
  EXPECT_EQ(first.name, "Rockpool Hunter");
  EXPECT_TRUE(first.golden);
  EXPECT_EQ(first.atk, 6);
  EXPECT_EQ(first.hp, 8);

  // The next opponent (player 3) was last fought on turn 5, at tier 2.
  ASSERT_TRUE(s->enemy_info.has_value());
  EXPECT_EQ(s->enemy_info->player_id, 3);
  const OpponentBoard* next = nullptr;
  for (const auto& b : s->combat_boards.opponents) {
    if (b.player_id == s->enemy_info->player_id) next = &b;
  }
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->hero, "The Great Akazamzarak");
  EXPECT_EQ(next->turn, 5);
  EXPECT_EQ(next->tier, 2);
  std::vector<std::string> names;
  for (const auto& m : next->board) names.push_back(m.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Nightmare Amalgam", "Nightmare Amalgam",
                                             "Wrath Weaver", "Vulgar Homunculus"}));
  EXPECT_EQ(next->board[0].atk, 3);
  EXPECT_EQ(next->board[0].hp, 4);
  EXPECT_TRUE(next->board[3].taunt);
  // Every opponent fought is kept once, the friendly player never among them.
  EXPECT_EQ(s->combat_boards.opponents.size(), 5u);
  for (const auto& b : s->combat_boards.opponents) EXPECT_NE(b.player_id, s->friendly_pid);
}

}  // namespace
}  // namespace hs_log_reader
