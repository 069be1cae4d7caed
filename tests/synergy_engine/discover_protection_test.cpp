// Discover ranking, critical engines on a board and the hero protection warnings.
#include <gtest/gtest.h>

#include "card_fixture.h"
#include "synergy_engine/discover_ranking.h"
#include "synergy_engine/protection.h"

namespace synergy_engine {
namespace {

using json = nlohmann::json;

using test::card;

struct Fixture : test::SmallKnowledge {
  Fixture()
      : SmallKnowledge(
            json::array({card("Cat", "Beast", 1), card("Cat Three", "Beast", 3),
                         card("Cat Five", "Beast", 5), card("Fish Five", "Murloc", 5)})) {}
};

TEST(DiscoverRanking, GradeScoreAndOrder) {
  Fixture f;
  auto r = classify_discover_choices(f.g, {"Mystery", "Cat", "Brann Bronzebeard"}, "Beast Scaling");
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].name, "Brann Bronzebeard");
  EXPECT_EQ(r[0].score, 100.0);
  EXPECT_EQ(r[0].reason, "Beast Scaling core engine");
  EXPECT_EQ(r[1].name, "Cat");
  EXPECT_EQ(r[1].score, 60.0);
  EXPECT_EQ(r[2].reason, "no synergy");
  EXPECT_EQ(r[2].rank, 3);
  EXPECT_EQ(discover_headline(r), "Pick Brann Bronzebeard \u2014 Beast Scaling core engine");
}

TEST(DiscoverRanking, AboveTierPullOnlyForFittingCards) {
  Fixture f;
  auto r =
      classify_discover_choices(f.g, {"Cat Three", "Cat Five", "Fish Five"}, "Beast Scaling", 4);
  EXPECT_EQ(r[0].name, "Cat Five");
  EXPECT_EQ(r[0].score, 65.0);
  EXPECT_EQ(r[0].reason, "synergizes with Beast Scaling (above your tier \u2014 strong pull)");
  EXPECT_EQ(r[1].name, "Cat Three");
  EXPECT_EQ(r[2].score, 0.0);
}

TEST(DiscoverRanking, WithoutACompositionTheOfferKeepsItsOrder) {
  Fixture f;
  auto r = classify_discover_choices(f.g, {"Fish Five", "Brann Bronzebeard"}, "");
  EXPECT_EQ(r[0].name, "Fish Five");
  EXPECT_EQ(r[1].rank, 2);
  EXPECT_EQ(r[1].reason, "no comp locked yet");
  EXPECT_EQ(discover_headline(r), "Pick Fish Five \u2014 no comp locked yet");
  r[0].reason.clear();
  EXPECT_EQ(discover_headline(r), "Pick Fish Five");
  EXPECT_EQ(discover_headline({}), "");
  EXPECT_TRUE(classify_discover_choices(f.g, {}, "Beast Scaling").empty());
}

TEST(Protection, FindingsOncePerCardUniversalFirst) {
  auto f = get_critical_on_board(
      {"Brann Bronzebeard", "Goldrinn, the Great Wolf", "Brann Bronzebeard"}, {"Beast Scaling"});
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].reason, "universal engine");
  EXPECT_EQ(f[1].card, "Goldrinn, the Great Wolf");
  EXPECT_EQ(f[1].reason, "Beast Scaling core");
  auto titus = get_critical_on_board({"Titus Rivendare"}, {"Beast Scaling", "Deathrattle Scaling"});
  EXPECT_EQ(titus[0].reason, "universal engine");
  EXPECT_TRUE(get_critical_on_board({"Goldrinn, the Great Wolf"}, {}).empty());
  EXPECT_TRUE(is_critical_for_comp("Monstrous Macaw", "Naga Scaling"));
}

TEST(Protection, ProtectedSetFallsBackToTheUniversalEngines) {
  Engine e{CardKnowledge::from_json(json::array()), HeroKnowledge::built_in()};
  testing::internal::CaptureStdout();
  EXPECT_EQ(get_critical_set_for_state(e, {{"board", json::array()}}), CRITICAL_SUPPORT_CARDS());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[synergy_engine] critical set: scoring state has no 'shop'; only the universal "
            "engines are protected\n")
      << "the fallback says what failed, in one line";
  auto set = get_critical_set_for_state(e, {{"board", json::array()}, {"shop", json::array()}});
  EXPECT_TRUE(set.contains("Drakkari Enchanter"));
  EXPECT_TRUE(set.contains("Rylak Metalhead")) << "Trigger Abuse leads an empty board";
  EXPECT_FALSE(set.contains("Goldrinn, the Great Wolf"));
}

TEST(Protection, HeroWarnings) {
  json state = {{"board", {"Brann Bronzebeard"}}, {"hero", "Teron Gorefiend"}};
  EXPECT_EQ(
      get_protection_warnings(state),
      (std::vector<std::string>{
          "[TERON WARNING] Critical engines on board - DO NOT choose these as destroy target:",
          "    NEVER DESTROY: Brann Bronzebeard  (universal engine)"}));
  state["hero"] = "Someone Else";
  EXPECT_EQ(get_protection_warnings(state),
            (std::vector<std::string>{"[PROTECTED ENGINES] Do not sell, transform, or sacrifice:",
                                      "    Brann Bronzebeard  (universal engine)"}));
  EXPECT_TRUE(get_protection_warnings({{"hero", "Cookie the Cook"}}).empty());
}

}  // namespace
}  // namespace synergy_engine
