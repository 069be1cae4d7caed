// Discover advice: the kind of discover from the source or the hero, the panel texts, and the
// reasons each scorer gives the choices that do not fit the composition.
#include "hero_power_advisor/discover_advice.h"

#include <gtest/gtest.h>

#include "synergy_engine/card_fixture.h"

namespace hero_power_advisor {
namespace {

using json = nlohmann::json;
using synergy_engine::test::card;

struct Fixture {
  synergy_engine::CardKnowledge cards = synergy_engine::CardKnowledge::from_json(json::array(
      {card("Cat", "Beast", 1), card("Cat Five", "Beast", 5), card("Fish", "Murloc", 2)}));
  synergy_engine::Grader g{cards, {}};
};

const char* kSecret = "secret (no DB scoring yet \u2014 pick by board state)";

TEST(DiscoverAdvice, SourceAndHeroChooseHeaderSubtitleAndScorer) {
  struct Case {
    std::string hero, source, header, subtitle, none_reason;
  };
  const Case cases[] = {
      {"Edwin VanCleef", "auto", "\u2605 HERO POWER", "Prestidigitation", kSecret},
      {"Forest Warden Omu", "auto", "\u2605 HERO POWER", "Spirit Fox", "no comp locked yet"},
      {"Reno Jackson", "auto", "\u2605 HERO POWER", "Dungar's Gryphon",
       "spell (no DB scoring yet)"},
      {"Sire Denathrius", "auto", "\u2605 HERO POWER", "Sinfall",
       "quest reward (no DB scoring yet)"},
      {"Murozond", "auto", "\u2605 HERO POWER", "Temporal Tap", "no comp locked yet"},
      {"Sylvanas Windrunner", "auto", "\u2605 TRIPLE REWARD", "Pick one minion",
       "no comp locked yet"},
      {"", "auto", "\u2605 TRIPLE REWARD", "Pick one minion", "no comp locked yet"},
      {"Sylvanas Windrunner", "hero_power", "\u2605 HERO POWER", "Hero Power",
       "no comp locked yet"},
      {"", "hero_power", "\u2605 HERO POWER", "", "no comp locked yet"},
      {"Edwin VanCleef", "trinket", "\u2605 TRINKET", "Pick your trinket",
       "trinket (use trinket_db score)"},
      {"", "spell", "\u2605 TAVERN SPELL", "Pick your spell", "spell (no DB scoring yet)"},
      {"", "quest_reward", "\u2605 QUEST REWARD", "Pick your reward",
       "quest reward (no DB scoring yet)"},
      {"Edwin VanCleef", "triple_reward", "\u2605 TRIPLE REWARD", "Pick one minion",
       "no comp locked yet"},
      {"Edwin VanCleef", "buddy", "\u2605 DISCOVER", "", "no comp locked yet"},
  };
  Fixture f;
  for (const auto& c : cases) {
    json state = c.hero.empty() ? json::object() : json{{"hero", c.hero}};
    auto a = advise_discover(f.g, state, {"Fish", "Cat", "Mystery"}, c.source);
    SCOPED_TRACE(c.hero + " / " + c.source);
    EXPECT_EQ(a.header, c.header);
    EXPECT_EQ(a.subtitle, c.subtitle);
    ASSERT_EQ(a.choices.size(), 3u);
    EXPECT_EQ(a.choices[0].name, "Fish") << "no composition keeps the offer order";
    for (const auto& ch : a.choices) {
      EXPECT_EQ(ch.tag, "none");
      EXPECT_EQ(ch.reason, c.none_reason);
    }
    EXPECT_EQ(a.headline, "Pick Fish \u2014 " + c.none_reason);
  }
}

TEST(DiscoverAdvice, OwnReasonsReplaceOnlyTheUngradedChoices) {
  Fixture f;
  json state = {{"best_comp", "Beast Scaling"}};
  auto minion = advise_discover(f.g, state, {"Fish", "Cat", "Brann Bronzebeard"}, "triple_reward");
  auto secret = advise_discover(f.g, {{"hero", "Edwin VanCleef"}, {"best_comp", "Beast Scaling"}},
                                {"Fish", "Cat", "Brann Bronzebeard"});
  ASSERT_EQ(secret.choices.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(secret.choices[i].name, minion.choices[i].name);
    EXPECT_EQ(secret.choices[i].tag, minion.choices[i].tag);
    EXPECT_EQ(secret.choices[i].score, minion.choices[i].score);
    EXPECT_EQ(secret.choices[i].rank, minion.choices[i].rank);
  }
  EXPECT_EQ(secret.choices[0].name, "Brann Bronzebeard");
  EXPECT_EQ(secret.choices[0].reason, "Beast Scaling core engine");
  EXPECT_EQ(secret.choices[1].reason, "synergizes with Beast Scaling");
  EXPECT_EQ(secret.choices[2].name, "Fish");
  EXPECT_EQ(secret.choices[2].reason, kSecret);
  EXPECT_EQ(minion.choices[2].reason, "no synergy");
  EXPECT_EQ(secret.headline, "Pick Brann Bronzebeard \u2014 Beast Scaling core engine");
}

TEST(DiscoverAdvice, LockedCompositionFirstThenBestAndAnIntegerTier) {
  Fixture f;
  auto ranked_for = [&](const json& state) {
    return advise_discover(f.g, state, {"Fish", "Cat Five"}, "triple_reward").choices;
  };
  auto locked = ranked_for({{"locked_comp", "Murloc Scaling"}, {"best_comp", "Beast Scaling"}});
  EXPECT_EQ(locked[0].name, "Fish");
  EXPECT_EQ(locked[0].reason, "synergizes with Murloc Scaling");
  auto fallback = ranked_for({{"locked_comp", ""}, {"best_comp", "Beast Scaling"}});
  EXPECT_EQ(fallback[0].name, "Cat Five");
  EXPECT_EQ(fallback[0].score, 60.0);
  auto tiered = ranked_for({{"best_comp", "Beast Scaling"}, {"tavern_tier", 4}});
  EXPECT_EQ(tiered[0].score, 65.0) << "a tier-5 pull at tier 4";
  auto text_tier = ranked_for({{"best_comp", "Beast Scaling"}, {"tavern_tier", "4"}});
  EXPECT_EQ(text_tier[0].score, 60.0) << "a tier given as text counts as missing";
}

TEST(DiscoverAdvice, EmptyOfferKeepsTheSourceTexts) {
  Fixture f;
  auto a = advise_discover(f.g, {{"best_comp", "Beast Scaling"}}, {}, "trinket");
  EXPECT_EQ(a.header, "\u2605 TRINKET");
  EXPECT_EQ(a.subtitle, "Pick your trinket");
  EXPECT_TRUE(a.choices.empty());
  EXPECT_EQ(a.headline, "");
  auto j = a.to_json();
  EXPECT_EQ(j.dump(), R"({"header":"★ TRINKET","subtitle":"Pick your trinket","choices":[],)"
                      R"("headline":""})");
}

TEST(HeroPowerTables, KindsAndNames) {
  struct Case {
    const char* hero;
    const char* kind;
    const char* power;
  };
  for (const Case& c : {Case{"A.F. Kay", "minion_discover_t3", "Procrastinate"},
                        Case{"A. F. Kay", "minion_discover_t3", "Procrastinate"},
                        Case{"Skycap'n Kragg", "minion_discover_kragg", "Parrrley"},
                        Case{"Patches the Pirate", "pirate_refresh", "Pillage the Tavern"},
                        Case{"Vol'jin", "swap_stats", "Spirit Swap"},
                        Case{"Edwin", "generic", "Hero Power"}, Case{"", "generic", ""}}) {
    EXPECT_EQ(get_hero_power_type(c.hero), c.kind) << c.hero;
    EXPECT_EQ(_hero_power_name(c.hero), c.power) << c.hero;
  }
  // The two tables name the same heroes: a hero in one only would rank a hero-power discover
  // under the default power name, or name a power it scores as generic.
  for (const auto& [hero, kind] : HERO_POWER_TYPES()) {
    EXPECT_NE(_hero_power_name(hero), "Hero Power") << hero;
  }
  for (const auto& [hero, power] : hero_power_names()) {
    EXPECT_NE(get_hero_power_type(hero), "generic") << hero;
  }
  EXPECT_EQ(_scorer_for_kind("trinket_discover"), &_score_trinket);
  EXPECT_EQ(_scorer_for_kind("coin_econ"), &_score_minion_discover);
}

}  // namespace
}  // namespace hero_power_advisor
