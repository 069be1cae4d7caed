// Limits that keep a combat safe: the arena's capacity, long summon chains, oversized data.
#include <gtest/gtest.h>

#include "combat_fixture.h"

namespace combat_engine::test {
namespace {

TEST(Limits, FullArenaDropsNewUnitsInsteadOfOverflowing) {
  auto k = knowledge(json::array({card("One", "Beast", 1, 1)}));
  auto board = std::make_unique<Board>();
  // Fills the board to exactly its capacity, so the next append is the first one that cannot fit.
  // It must return null and leave size alone, which means that callers have to check the pointer
  // they get back.
  for (int i = 0; i < Board::kCapacity; ++i)
    ASSERT_NE(board->append(make_unit(*k.find("One"))), nullptr);
  EXPECT_EQ(board->append(make_unit(*k.find("One"))), nullptr);
  EXPECT_EQ(board->size, Board::kCapacity);
}

TEST(Limits, SummonStormsStayWithinTheArenaAndTheRoundLimit) {
  // Reborn Caretakers with Titus on both sides against each other: many deaths and summons.
  CombatKnowledge::Documents d;
  // A trigger count of a billion would keep a single attack busy practically forever. Loading cuts
  // it to 16, as the last line of this test checks, and that bound is what lets these combats
  // finish.
  d.rally = {{"minions",
              {{"Titus Rivendare",
                {{"effect_type", "trigger_random_friendly_dr"},
                 {"params", {{"trigger_count", 1000000000}}}}}}}};
  auto k = knowledge(
      json::array(
          {card("Cadaver Caretaker", "Undead", 2, 3, {{"reborn", true}, {"deathrattle", true}}),
           card("Skeleton", "Undead", 1, 1), card("Titus Rivendare", "Neutral", 1, 7)}),
      d);
  std::vector<std::string> side = {"Titus Rivendare",   "Titus Rivendare",   "Cadaver Caretaker",
                                   "Cadaver Caretaker", "Cadaver Caretaker", "Cadaver Caretaker",
                                   "Cadaver Caretaker"};
  for (uint64_t seed = 1; seed <= 50; ++seed) {
    Rng rng(seed);
    MatchupRunner r(k, side, side);
    r.play(rng);
    EXPECT_LE(r.last().rounds(), kMaxRounds);
    // size also counts units that have died, so it is held to the arena's capacity, while the
    // living are held to the smaller limit of a playable board.
    for (int s = 0; s < 2; ++s) {
      EXPECT_LE(r.last().board(s).size, Board::kCapacity);
      EXPECT_LE(r.last().board(s).living_count(), kMaxLiving);
    }
  }
  EXPECT_EQ(k.find("Titus Rivendare")->rally->trigger_count[0], 16);
}

TEST(Limits, LongNameListsAreCutAndHugeNumbersClamped) {
  CombatKnowledge::Documents d;
  // Neither number fits in a 32-bit int, so the clamp must come before the conversion. Each sign
  // has its own bound, one million up and one million down.
  d.stat_overrides = {{"overrides", {{"Huge", {{"stats", {1e12, -1e12}}}}}}};
  auto k = knowledge(json::array(), d);
  EXPECT_EQ(k._get_stats("Huge"), std::make_pair(1000000, -1000000));
  // A hundred names are far more than a starting side may hold; the surplus is dropped without an
  // error.
  std::vector<std::string> many(100, "Nobody");
  Lineup l(k, many);
  EXPECT_EQ(l.units().size(), static_cast<size_t>(Board::kMaxStart));
}

TEST(Limits, GoldenRallyFallsBackToPlainParameters) {
  CombatKnowledge::Documents d;
  d.rally = {{"minions",
              {{"Drummer", {{"effect_type", "buff_self"}, {"params", {{"atk", 2}, {"hp", 1}}}}}}}};
  auto k = knowledge(json::array({card("Drummer", "Pirate", 1, 1)}), d);
  const RallyEntry& r = *k.find("Drummer")->rally;
  // Index 0 holds the plain values and index 1 the golden ones. The data gives no golden_atk or
  // golden_hp, so the golden slots must repeat 2 and 1 and not fall to zero.
  EXPECT_EQ(r.atk[1], 2);
  EXPECT_EQ(r.hp[1], 1);
}

}  // namespace
}  // namespace combat_engine::test
