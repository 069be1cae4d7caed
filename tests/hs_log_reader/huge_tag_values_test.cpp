// Tag values at the ends of the 64-bit range: the snapshot's health, gold and turn arithmetic
// stops at the range's ends instead of overflowing (found by the parser's fuzz target), and
// agrees with plain arithmetic everywhere else.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "hs_log_reader/power_log_parser.h"
#include "hs_log_reader/tag_math.h"
#include "registry_fixture.h"

namespace hs_log_reader {
namespace {

using test_support::Match;
using test_support::P;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
const std::string kMaxText = std::to_string(kMax);
const std::string kMinText = std::to_string(kMin);

TEST(TagMath, SaturatesAtTheEndsAndIsExactInBetween) {
  static_assert(tag_math::add(kMax, 1) == kMax && tag_math::add(kMin, -1) == kMin);
  static_assert(tag_math::sub(kMax, -1) == kMax && tag_math::sub(kMin, 1) == kMin);
  static_assert(tag_math::sub(0, kMin) == kMax && tag_math::add(kMax, kMin) == -1);
  static_assert(tag_math::add(30, -12) == 18 && tag_math::sub(30, 12) == 18);
  for (int64_t g : {kMin, kMin + 1, int64_t{-5}, int64_t{-4}, int64_t{-1}, int64_t{0}, int64_t{1},
                    int64_t{2}, int64_t{7}, kMax - 1, kMax}) {
    if (g < kMax) {
      EXPECT_EQ(tag_math::half_up(g), (g + 1) / 2) << g;
    }
  }
  EXPECT_EQ(tag_math::half_up(kMax), kMax / 2 + 1);
}

TEST(TagMath, HugeHeroValuesGiveSaturatedHealthNotOverflow) {
  // Given a friendly hero whose health, damage and armour sit at the ends of the range.
  Match m;
  m.latch_friendly("TB_BaconShop_HERO_40",
                   {{"HEALTH", kMaxText}, {"DAMAGE", kMinText}, {"ARMOR", kMaxText}});
  auto s = m.snap();
  EXPECT_EQ(s._meta.raw_health, kMax);
  EXPECT_EQ(s.health, kMax);
  EXPECT_FALSE(s.player_eliminated);

  Match low;
  low.latch_friendly("TB_BaconShop_HERO_40",
                     {{"HEALTH", kMinText}, {"DAMAGE", kMaxText}, {"ARMOR", kMinText}});
  auto t = low.snap();
  EXPECT_EQ(t.health, kMin);
  EXPECT_TRUE(t.player_eliminated);
}

TEST(TagMath, HugeGoldTurnAndLobbyValuesStayInRange) {
  // Given gold, the game turn and a lobby hero's values at the ends of the range, through
  // the parser as the game's lines.
  Match m;
  m.latch_friendly();
  PowerLogParser parser(m.r);
  for (const std::string& line : {
           P("TAG_CHANGE Entity=Me#1 tag=RESOURCES value=" + kMaxText + " "),
           P("TAG_CHANGE Entity=Me#1 tag=RESOURCES_USED value=" + kMinText + " "),
           P("TAG_CHANGE Entity=GameEntity tag=TURN value=" + kMaxText + " "),
           P("FULL_ENTITY - Creating ID=40 CardID=TB_BaconShop_HERO_16"),
           P("    tag=CONTROLLER value=2"),
           P("    tag=ZONE value=SETASIDE"),
           P("    tag=PLAYER_ID value=6"),
           P("    tag=PLAYER_LEADERBOARD_PLACE value=2"),
           P("    tag=HEALTH value=" + kMinText),
           P("    tag=DAMAGE value=" + kMaxText),
           P("    tag=ARMOR value=" + kMinText),
           P("TAG_CHANGE Entity=Me#1 tag=NEXT_OPPONENT_PLAYER_ID value=6 "),
       }) {
    parser.parse_line(line);
  }
  auto s = m.snap();
  EXPECT_EQ(s.gold, kMax);
  EXPECT_EQ(s._meta.game_turn_raw, kMax);
  EXPECT_EQ(s.turn, kMax / 2 + 1);
  ASSERT_TRUE(s.enemy_info.has_value());
  EXPECT_EQ(s.enemy_info->health, kMin);
  EXPECT_TRUE(s.enemy_info->dead);
  EXPECT_NO_THROW(s.to_json().dump());
}

}  // namespace
}  // namespace hs_log_reader
