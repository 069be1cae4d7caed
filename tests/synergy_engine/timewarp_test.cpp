// Timewarp picks and advice.
#include "synergy_engine/timewarp.h"

#include <gtest/gtest.h>

namespace synergy_engine {
namespace {

using json = nlohmann::json;
using oj = nlohmann::ordered_json;

TimewarpAdvice advice() {
  oj t = oj::object();
  t["Big Beast"] = {{"favored_comps", {"Trigger Abuse"}},
                    {"card_type", 4},
                    {"atk", 5},
                    {"health", 5},
                    {"text", "Rawr."}};
  t["Twin A"] = {{"favored_comps", {"Trigger Abuse"}}, {"card_type", 4}, {"atk", 2}, {"health", 2}};
  t["Twin B"] = {{"favored_comps", {"Trigger Abuse"}}, {"card_type", 4}, {"atk", 1}, {"health", 3}};
  t["Spell"] = {{"favored_comps", {"Trigger Abuse"}}, {"card_type", 5}, {"text", "Zap."}};
  t["Odd"] = {{"favored_comps", {"Trigger Abuse"}}, {"card_type", 7}};
  t["Other"] = {{"favored_comps", {"Beast Scaling"}}, {"card_type", 4}, {"atk", 9}, {"health", 9}};
  return TimewarpAdvice(t);
}

Engine engine() {
  return Engine{CardKnowledge::from_json(json::array()), HeroKnowledge::built_in()};
}

TEST(Timewarp, PicksByStatTotalKeepingFileOrder) {
  auto a = advice();
  auto minions = a.get_timewarped_picks_for_comp("Trigger Abuse", card_type_minion);
  ASSERT_EQ(minions.size(), 3u);
  EXPECT_EQ(minions[0].name, "Big Beast");
  EXPECT_EQ(minions[1].name, "Twin A");
  EXPECT_EQ(minions[2].name, "Twin B");
  auto all = a.get_timewarped_picks_for_comp("Trigger Abuse");
  EXPECT_EQ(all.back().type_label, "?");
  EXPECT_TRUE(a.get_timewarped_picks_for_comp("").empty());
}

TEST(Timewarp, VisitLabelsAroundTheHerosTurn) {
  auto a = advice();
  auto e = engine();
  auto first = [&](json state) {
    state["board"] = json::array();
    state["shop"] = json::array();
    auto lines = a.get_timewarp_advice(e, state);
    return lines.empty() ? std::string() : lines.front();
  };
  EXPECT_EQ(first({{"hero", "Morchie"}, {"turn", 1}}),
            "[Minor Timewarp in 4 turn(s)] hero=Morchie");
  EXPECT_EQ(first({{"hero", "Morchie"}, {"turn", 5}}), "[Minor Timewarp THIS TURN] hero=Morchie");
  EXPECT_EQ(first({{"hero", "Morchie"}, {"turn", 6}}), "[Minor Timewarp visited] hero=Morchie");
  EXPECT_EQ(first({{"hero", "Morchie"}, {"turn", 7}}), "");
  EXPECT_EQ(first({{"hero", "Morchie"}, {"turn", 0}}), "");
  EXPECT_EQ(first({{"hero", "Murozond, Unbounded"}, {"turn", 9}}),
            "[Major Timewarp visited] hero=Murozond, Unbounded");
  EXPECT_EQ(first({{"hero", "Murozond"}, {"turn", 8}}), "");
  EXPECT_EQ(first({{"timewarp_active", true}}), "[Timewarp ACTIVE] hero=(unset)");
}

TEST(Timewarp, PicksForTheBestCompositionOrNone) {
  auto a = advice();
  auto e = engine();
  auto lines = a.get_timewarp_advice(
      e, {{"board", json::array()}, {"shop", json::array()}, {"timewarp_active", true}});
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "[Timewarp ACTIVE] hero=(unset)", "  Top Timewarped MINIONS for Trigger Abuse:",
                "    Big Beast (5/5)  -  Rawr.", "    Twin A (2/2)  -  ", "    Twin B (1/3)  -  ",
                "  Top Timewarped SPELLS for Trigger Abuse:", "    Spell  -  Zap."}));
  testing::internal::CaptureStdout();
  auto unscored = a.get_timewarp_advice(e, {{"timewarp_active", true}});
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[synergy_engine] Timewarp advice without a best composition: scoring state has no "
            "'board'\n");
  EXPECT_EQ(unscored.back(),
            "  Cannot determine best comp - pick generally strong Timewarped cards.");
  EXPECT_TRUE(
      TimewarpAdvice(oj::object()).get_timewarp_advice(e, {{"timewarp_active", true}}).empty());
}

}  // namespace
}  // namespace synergy_engine
