// Blood gem value and its advice lines.
#include "synergy_engine/blood_gems.h"

#include <gtest/gtest.h>

namespace synergy_engine {
namespace {

using json = nlohmann::json;

// Checks the gem values and advice text of BloodGemAdvice, first without a data file and then with
// small JSON records built in the tests. Each test makes its own object, so they share no state
// and may run in any order.
TEST(BloodGems, TrinketsWithoutAFile) {
  BloodGemAdvice a(std::nullopt);
  auto lines = a.get_blood_gem_advice(
      {{"board", json::array()},
       {"active_trinkets", {"Great Boar Sticker", "Surveyor Portrait", "Thornspike Pauldron"}}});
  // The base 1/1 and the sticker's +1/+1 give 2/2 for gems played on the board; the portrait
  // raises only hand-played ones, to 3/3. The whole list is compared, so a line for Thornspike
  // Pauldron would fail the test.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Blood Gem value: board-played +2/+2, hand-played +3/+3", "  Base: +1/+1",
                       "  + Great Boar Sticker: +1/+1  (all gems)",
                       "  + Surveyor Portrait: +1/+1  (hand-played gems only) -- HAND ONLY"}));
  auto twice = a.calculate_blood_gem_value({}, {"Great Boar Sticker", "Great Boar Sticker"});
  // Copies of a trinket stack: 1 + 1 + 1 = 3.
  EXPECT_EQ(twice.atk, 3);
  EXPECT_EQ(a.calculate_blood_gem_value({}, {"Thornspike Pauldron"}, false, true, true).hp, 5);
  EXPECT_EQ(a.calculate_blood_gem_value({}, {"Quilligraphy Set"}, false, false).atk, 1);
}

TEST(BloodGems, ReplacementsDoNotStackAndAdditivesDo) {
  BloodGemAdvice a(json{{"base", {{"atk", 1}, {"health", 1}}},
                        {"cards",
                         {{"Charlga", {{"gem_atk", 3}, {"gem_hp", 1}}},
                          {"Pokey Thornmantle", {{"gem_atk", 1}, {"gem_hp", 4}}},
                          {"Sanguine Champion", {{"gem_atk", 1}, {"gem_hp", 1}}},
                          {"Dreaming Thornweaver", {{"gem_atk", 2}}}}}});
  auto v = a.calculate_blood_gem_value(
      {"Charlga", "Pokey Thornmantle", "Sanguine Champion", "Dreaming Thornweaver"});
  // Replacements take the best of each stat separately: attack 3 from Charlga, health 4 from Pokey
  // Thornmantle, not their sum.
  EXPECT_EQ(v.base_atk, 3);
  EXPECT_EQ(v.base_hp, 4);
  // Additive cards go on top: attack 3 + 1 + 2 = 6, health 4 + 1 = 5, as Dreaming Thornweaver
  // names no health.
  EXPECT_EQ(v.atk, 6);
  EXPECT_EQ(v.hp, 5);
  // A find() result of 0 means the text starts with these words.
  EXPECT_EQ(v.ceiling_note.find("2 replacement cards on board (Charlga/Pokey)"), 0u);
  EXPECT_EQ(a.calculate_blood_gem_value({"Dreaming Thornweaver"}, {}, false, false).atk, 1);
  auto lines = a.get_blood_gem_advice({{"board", {"Charlga", "Pokey Thornmantle"}}});
  EXPECT_EQ(lines[1], "  Base: +3/+4 (from Charlga, Pokey Thornmantle)");
  EXPECT_EQ(lines.back().find("  ! 2 replacement cards"), 0u);
}

// A value no gem could have is read as missing instead of overflowing the sum.
TEST(BloodGems, AbsurdNumbersInTheFileCountAsMissing) {
  BloodGemAdvice a(
      json{{"base", {{"atk", 1e300}, {"health", 9223372036854775807LL}}},
           {"cards", {{"Dreaming Thornweaver", {{"gem_atk", -1e12}, {"gem_hp", 2}}}}}});
  auto v = a.calculate_blood_gem_value({"Dreaming Thornweaver"});
  EXPECT_EQ(v.base_atk, 1);
  EXPECT_EQ(v.base_hp, 1);
  // The absurd attack is dropped, but the same card's health still counts: 1 + 2 = 3.
  EXPECT_EQ(v.atk, 1);
  EXPECT_EQ(v.hp, 3);
}

TEST(BloodGems, OnlyInLobbiesThatMayHaveQuilboar) {
  BloodGemAdvice a(std::nullopt);
  EXPECT_TRUE(
      a.get_blood_gem_advice({{"board", json::array()}, {"active_tribes", {"Beast"}}}).empty());
  EXPECT_FALSE(a.get_blood_gem_advice({{"active_tribes", {"Beast", "Quilboar"}}}).empty());
  // With no tribes given, Quilboar cannot be ruled out, so advice is still produced.
  EXPECT_FALSE(a.get_blood_gem_advice(json::object()).empty());
}

}  // namespace
}  // namespace synergy_engine
