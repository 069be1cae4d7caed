// Composition scoring: density, bonuses, the tribe filter, variants and shop availability.
#include "synergy_engine/scoring.h"

#include <gtest/gtest.h>

#include "card_fixture.h"

namespace synergy_engine {
namespace {

using json = nlohmann::json;

json card(const std::string& name, const std::string& race, const json& extra = json::object()) {
  return test::card(name, race, 1, extra);
}

Engine engine() {
  return Engine{CardKnowledge::from_json(json::array(
                    {card("Brann Bronzebeard", "Neutral", {{"battlecry", true}, {"tier", 5}}),
                     card("Pokey Thornmantle", "Quilboar"), card("Stalwart Kodo", "Beast"),
                     card("Loyal Mobster", "Neutral", {{"tier", 2}, {"taunt", true}}),
                     card("Choral Mrrrglr", "Murloc"), card("Drag Murloc", "Dragon_Murloc"),
                     card("Pirate Guy", "Pirate"), card("Plain", "NEUTRAL")})),
                HeroKnowledge::built_in()};
}

double score_of(const std::vector<CompScoreRow>& rows, const std::string& name) {
  for (const auto& r : rows) {
    if (r.name == name) return r.score;
  }
  return -1;
}

TEST(Scoring, BrannAloneScoresBattlecryAndTriggerAbuse) {
  auto e = engine();
  auto d = calculate_density(e, {"Brann Bronzebeard"});
  for (const char* t : {"battlecry", "scaling", "engine", "trigger_abuse", "flex_scaler"}) {
    EXPECT_DOUBLE_EQ(d[t], 2.0) << t;
  }
  auto rows = build_comp_scores(e, {{"board", {"Brann Bronzebeard"}}, {"shop", json::array()}});
  EXPECT_DOUBLE_EQ(score_of(rows, "Battlecry Scaling"), 168);
  EXPECT_DOUBLE_EQ(score_of(rows, "Trigger Abuse"), 106);
  EXPECT_EQ(rows.front().name, "Battlecry Scaling");
}

TEST(Scoring, AnEmptyBoardKeepsLibraryOrder) {
  auto rows = build_comp_scores(engine(), {{"board", json::array()}, {"shop", json::array()}});
  ASSERT_EQ(rows.size(), 16u);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].name, COMP_LIBRARY()[i].name);
    EXPECT_EQ(rows[i].score, 0);
  }
}

TEST(Scoring, TribesFilterOnlyOnceTheLobbyIsKnown) {
  auto e = engine();
  json state = {{"board", {"Pokey Thornmantle"}},
                {"shop", json::array()},
                {"active_tribes", {"Beast", "Murloc"}}};
  auto rows = build_comp_scores(e, state);
  auto quil = std::find_if(rows.begin(), rows.end(),
                           [](const auto& r) { return r.name == "Quilboar Gems"; });
  EXPECT_TRUE(quil->filtered_by_tribes);
  EXPECT_EQ(quil->score, 0);
  EXPECT_FALSE(quil->subcomp.has_value());
  state["active_tribes"] = json::array();
  EXPECT_GT(score_of(build_comp_scores(e, state), "Quilboar Gems"), 45);
}

TEST(Scoring, DuosCardsCountOnlyInDuosAndBonusesCountOnce) {
  auto e = engine();
  EXPECT_TRUE(calculate_density(e, {"Loyal Mobster"}, "solo").empty());
  EXPECT_FALSE(calculate_density(e, {"Loyal Mobster"}, "duos").empty());
  auto one = build_comp_scores(e, {{"board", {"Stalwart Kodo"}}, {"shop", json::array()}});
  auto two = build_comp_scores(
      e, {{"board", {"Stalwart Kodo", "Stalwart Kodo"}}, {"shop", json::array()}});
  double density_part = score_of(one, "Beast Scaling") - 40;
  EXPECT_DOUBLE_EQ(score_of(two, "Beast Scaling"), 2 * density_part + 40);
}

TEST(Scoring, VariantTiesGoToTheEarlierVariant) {
  auto v = get_subcomp_variant({"Choral Mrrrglr"}, "Murloc Scaling");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->name, "Murlocs - APM");
  EXPECT_FALSE(get_subcomp_variant({"Nobody"}, "Murloc Scaling").has_value());
  EXPECT_FALSE(get_subcomp_variant({"Choral Mrrrglr"}, "Economy Scaling").has_value());
}

TEST(Scoring, LowHealthBonuses) {
  auto e = engine();
  auto at = [&](int health) {
    return build_comp_scores(
        e, {{"board", json::array()}, {"shop", json::array()}, {"health", health}});
  };
  EXPECT_EQ(score_of(at(15), "Demon Synergy"), 15);
  EXPECT_EQ(score_of(at(15), "Scam / Utility"), 25);
  EXPECT_EQ(score_of(at(16), "Demon Synergy"), 15);
  EXPECT_EQ(score_of(at(16), "Scam / Utility"), 0);
  EXPECT_EQ(score_of(at(21), "Demon Synergy"), 0);
}

TEST(Scoring, BackToBackCountsNeutralShopCardsAndHeroesAddThirty) {
  auto e = engine();
  auto rows = build_comp_scores(e, {{"board", json::array()},
                                    {"shop", {"Plain", "Plain", "Brann Bronzebeard", "Nobody"}},
                                    {"hero", "Patchwerk"}});
  EXPECT_EQ(score_of(rows, "Back to Back"), 20 + 30) << "exactly NEUTRAL, repeats counted";
  EXPECT_EQ(score_of(rows, "Economy Scaling"), 30);
}

TEST(Scoring, AStateWithoutBoardOrShopIsACallerError) {
  EXPECT_THROW(build_comp_scores(engine(), {{"shop", json::array()}}), ScoringStateError);
  EXPECT_THROW(build_comp_scores(engine(), {{"board", json::array()}}), ScoringStateError);
}

TEST(Scoring, ShopAvailability) {
  auto e = engine();
  std::vector<std::string> murloc_lobby = {"Murloc", "Beast"};
  EXPECT_TRUE(is_card_available(e, "Drag Murloc", murloc_lobby));
  EXPECT_FALSE(is_card_available(e, "Pirate Guy", murloc_lobby));
  EXPECT_TRUE(is_card_available(e, "Pirate Guy", {}));
  EXPECT_TRUE(is_card_available(e, "Plain", murloc_lobby));
  EXPECT_TRUE(is_card_available(e, "Unknown Card", murloc_lobby));
  EXPECT_FALSE(is_card_available(e, "Loyal Mobster", murloc_lobby));
  EXPECT_TRUE(is_card_available(e, "Loyal Mobster", murloc_lobby, false, "duos"));
}

// Given race texts of every form the card data holds: a card is in the lobby when one tribe its
// race names is (the first of "_", "/", "," the text holds splits it; each piece is read with
// blanks trimmed and in any case), when it names no single tribe, or when it is Timewarped and
// Timewarp is on.
TEST(Scoring, AvailabilityByRaceText) {
  struct Case {
    const char* race;
    std::vector<std::string> lobby;
    bool available;
  };
  const Case cases[] = {
      {"Dragon_Murloc", {"Murloc"}, true},
      {"Dragon_Murloc", {"Beast"}, false},
      {"mech/PIRATE", {"Pirate"}, true},
      {" Naga , Quilboar", {"Quilboar"}, true},
      {"Naga,Quilboar", {"Beast", "Demon"}, false},
      {"Beast_Mech/Pirate", {"Pirate"}, false},
      {"Beast_Mech/Pirate", {"Mech/pirate"}, true},
      {"all", {"Beast"}, true},
      {"Neutral", {"Beast"}, true},
      {"", {"Beast"}, true},
      {"Neutral_Beast", {"Murloc"}, false},
      {"Neutral_Beast", {"Neutral"}, true},
      {"Beast", {"beast"}, false},
      {"Fishfolk", {"Fishfolk"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.race) + " in " + json(c.lobby).dump());
    Engine e{CardKnowledge::from_json(json::array({card("Subject", c.race)})),
             HeroKnowledge::built_in()};
    EXPECT_EQ(is_card_available(e, "Subject", c.lobby), c.available);
  }
  Engine e{CardKnowledge::from_json(json::array(
               {card("Warped", "Pirate", {{"timewarped", true}}), card("Plain Pirate", "Pirate")})),
           HeroKnowledge::built_in()};
  EXPECT_TRUE(is_card_available(e, "Warped", {"Murloc"}, true));
  EXPECT_FALSE(is_card_available(e, "Warped", {"Murloc"}, false));
  EXPECT_FALSE(is_card_available(e, "Plain Pirate", {"Murloc"}, true));
}

}  // namespace
}  // namespace synergy_engine
