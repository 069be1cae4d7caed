// The real-combat extractor on a real game, against combats checked by hand in its log: the
// boards as they entered combat, the heroes' health before it, the winner and the damage.
// Skipped where the reference games are not beside this checkout.
#include <gtest/gtest.h>

#include "extract.h"
#include "support/test_support.h"

namespace combat_extract {
namespace {

TEST(CombatExtract, RealGameCombatsAsTheLogShowsThem) {
  auto dir = test_support::real_fixtures_dir();
  if (!dir) GTEST_SKIP() << "reference games not present";
  const auto ref = hs_log_reader::ReferenceData::load(
      common::Folders{test_support::source_dir(), test_support::source_dir(), std::nullopt});
  const auto combats = extract_combats(*dir / "battlegrounds_shopping.annotated.log", ref);
  ASSERT_EQ(combats.size(), 7u);  // game turns 2 to 14, one combat each
  for (size_t i = 0; i < combats.size(); ++i) EXPECT_EQ(combats[i].turn, int64_t(i + 1));
  // Turn 2: two minions against George the Fallen's, won for 2 (tier 1 and one tier-1 survivor).
  const RealCombat& two = combats[1];
  EXPECT_EQ(two.enemy.hero, "George the Fallen");
  EXPECT_EQ(two.enemy.health, 38);
  EXPECT_EQ(two.winner, "friendly");
  EXPECT_EQ(two.damage, 2);
  ASSERT_EQ(two.enemy.board.size(), 2u);
  EXPECT_EQ(two.enemy.board[0].name, "Vulgar Homunculus");
  EXPECT_TRUE(two.enemy.board[0].taunt);
  // Turn 7: lost to A. F. Kay's six mechs at tier 3 for 10; the hero had all 40 health.
  const RealCombat& last = combats.back();
  EXPECT_EQ(last.enemy.hero, "A. F. Kay");
  EXPECT_EQ(last.enemy.tier, 3);
  EXPECT_EQ(last.enemy.board.size(), 6u);
  EXPECT_EQ(last.friendly.health, 40);
  EXPECT_EQ(last.winner, "enemy");
  EXPECT_EQ(last.damage, 10);
  EXPECT_EQ(last.friendly.board[0].name, "Rockpool Hunter");
  EXPECT_TRUE(last.friendly.board[0].golden);
}

}  // namespace
}  // namespace combat_extract
