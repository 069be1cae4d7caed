// Sell order, lock detection and the pivot summary.
#include "synergy_engine/sell_lock_pivot.h"

#include <gtest/gtest.h>

#include "card_fixture.h"

namespace synergy_engine {
namespace {

using json = nlohmann::json;

using test::card;

struct Fixture : test::SmallKnowledge {
  Fixture()
      : SmallKnowledge(json::array({card("Low Cat", "Beast", 1), card("High Cat", "Beast", 5),
                                    card("Fish", "Murloc", 1), card("Fish Two", "Murloc", 1)})) {}
};

TEST(SellOrder, FillFirstThenSupportNeverCore) {
  Fixture f;
  auto s =
      sell_order(f.g, json::array({"Low Cat", "Fish", "Titus Rivendare", "High Cat", "Fish Two"}),
                 "Beast Scaling");
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].card, "Fish");
  EXPECT_EQ(s[1].card, "Fish Two");
  EXPECT_EQ(s[2].card, "Low Cat");
  EXPECT_EQ(s[2].tag, "support");
  EXPECT_EQ(s[3].rank, 4);
}

TEST(SellOrder, WorthWeighsStatsKeywordsAndTier) {
  Fixture f;
  EXPECT_DOUBLE_EQ(_sell_score_for_entry(f.g, {{"name", "Low Cat"}, {"atk", 4}, {"hp", 4}}), 6.8);
  EXPECT_DOUBLE_EQ(_sell_score_for_entry(f.g, {{"name", "High Cat"}, {"atk", 2}, {"hp", 2}}), 10.2);
  EXPECT_NEAR(_sell_score_for_entry(f.g, {{"name", "Nobody"},
                                          {"atk", 3},
                                          {"hp", 3},
                                          {"divine_shield", true},
                                          {"taunt", true},
                                          {"venomous", true}}),
              14.415, 1e-9);
  EXPECT_EQ(_sell_score_for_entry(f.g, {{"name", "Low Cat"}, {"atk", "x"}, {"hp", 3}}), 0.0);
  EXPECT_EQ(_sell_score_for_entry(f.g, {{"name", "Low Cat"}, {"atk", "4"}, {"hp", "4"}}), 6.8);
  auto s = sell_order(f.g,
                      json::array({{{"name", "Low Cat"}, {"atk", 4}, {"hp", 4}},
                                   {{"name", "High Cat"}, {"atk", 2}, {"hp", 2}},
                                   {{"name", "Low Cat"}, {"atk", "bad"}, {"hp", 1}}}),
                      "Beast Scaling");
  EXPECT_EQ(s[0].card, "Low Cat");
  EXPECT_EQ(s[1].card, "Low Cat");
  EXPECT_EQ(s[2].card, "High Cat");
}

std::vector<CompScoreRow> rows(std::initializer_list<std::tuple<const char*, double, bool>> r) {
  std::vector<CompScoreRow> out;
  for (const auto& [name, score, filtered] : r) {
    CompScoreRow row;
    row.name = name;
    row.score = score;
    row.filtered_by_tribes = filtered;
    out.push_back(row);
  }
  return out;
}

TEST(LockedComp, NeedsThreeFittingCardsAndAClearLead) {
  Fixture f;
  std::vector<std::string> three = {"Low Cat", "High Cat", "Goldrinn, the Great Wolf"};
  EXPECT_FALSE(
      detect_locked_comp(f.g, three, rows({{"Beast Scaling", 100, false}, {"X", 85, false}})));
  EXPECT_EQ(detect_locked_comp(f.g, three, rows({{"Beast Scaling", 100, false}, {"X", 80, false}})),
            "Beast Scaling");
  EXPECT_EQ(detect_locked_comp(f.g, three, rows({{"Beast Scaling", 1, false}, {"X", 0, false}})),
            "Beast Scaling");
  EXPECT_EQ(detect_locked_comp(
                f.g, three, rows({{"Murloc Scaling", 500, true}, {"Beast Scaling", 100, false}})),
            "Beast Scaling")
      << "the first playable row is the one tested";
  std::vector<std::string> two_core = {"Titus Rivendare", "Brann Bronzebeard", "Fish", "Fish"};
  EXPECT_FALSE(detect_locked_comp(f.g, two_core, rows({{"Beast Scaling", 100, false}})));
  EXPECT_FALSE(detect_locked_comp(f.g, {}, rows({{"Beast Scaling", 100, false}})));
}

TEST(Pivot, CostAndVerdict) {
  Fixture f;
  auto beast = get_pivot_summary(f.g, {}, "Mech Synergy", "Beast Scaling");
  EXPECT_EQ(beast.cost_pct, 0);
  EXPECT_EQ(beast.cores_needed,
            (std::vector<std::string>{"Goldrinn, the Great Wolf", "Stalwart Kodo"}));
  EXPECT_TRUE(beast.recommend);
  EXPECT_EQ(beast.reason, "low cost pivot (0% lost, 2 cores to find)");
  auto quil = get_pivot_summary(f.g, {}, "Mech Synergy", "Quilboar Gems");
  EXPECT_FALSE(quil.recommend);
  EXPECT_EQ(quil.reason, "expensive pivot (0% lost, 5 cores to find)");
  auto third =
      get_pivot_summary(f.g, {"Low Cat", "High Cat", "Fish"}, "Murloc Scaling", "Beast Scaling");
  EXPECT_EQ(third.cards_lost.size(), 1u);
  EXPECT_EQ(third.cards_lost[0].old_tag, "support");
  EXPECT_EQ(third.reason.find("expensive pivot (33% lost"), 0u);
  EXPECT_EQ(get_pivot_summary(f.g, {"Fish"}, "", "Beast Scaling").reason, "no alt comp specified");
}

}  // namespace
}  // namespace synergy_engine
