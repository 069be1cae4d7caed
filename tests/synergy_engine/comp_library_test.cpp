// The composition library's tables, through what each drives, and the hero lookups.
#include "synergy_engine/comp_library.h"

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "synergy_engine/protection.h"
#include "synergy_engine/scoring.h"
#include "synergy_engine/trinkets.h"

namespace synergy_engine {
namespace {

TEST(CompLibrary, CompositionsInOrderEachFoundByItsOwnName) {
  ASSERT_FALSE(COMP_LIBRARY().empty());
  EXPECT_EQ(COMP_LIBRARY().front().name, "Trigger Abuse");
  EXPECT_EQ(COMP_LIBRARY().back().name, "Back to Back");
  ASSERT_NE(find_comp("Beast Scaling"), nullptr);
  EXPECT_EQ(find_comp("Beast Scaling")->tribes_required, std::vector<std::string>{"Beast"});
  EXPECT_EQ(find_comp("Beast Scaling")->requirements.front(),
            (std::pair<std::string, int>{"beast_synergy", 34}));
  EXPECT_EQ(find_comp("beast scaling"), nullptr) << "names compare exactly";
  for (const auto& c : COMP_LIBRARY()) {
    // A second composition of the same name could never be found, scored apart or locked.
    EXPECT_EQ(find_comp(c.name), &c) << c.name;
    EXPECT_TRUE(COMP_DIFFICULTY().contains(c.name)) << c.name;
  }
  EXPECT_EQ(comp_difficulty("Pirate Scaling"), "Hard");
  EXPECT_EQ(comp_difficulty("Nothing Like It"), "Medium");
}

TEST(CompLibrary, EveryVariantIsChosenForABoardOfItsKeyCards) {
  // A variant whose key cards another variant of its composition also holds is never chosen.
  for (const auto& [comp, list] : SUBCOMP_VARIANTS()) {
    EXPECT_NE(find_comp(comp), nullptr) << comp;
    for (const auto& v : list) {
      auto chosen = get_subcomp_variant(v.key_cards, comp);
      ASSERT_TRUE(chosen.has_value()) << v.name;
      EXPECT_EQ(chosen->name, v.name) << comp;
    }
  }
  EXPECT_EQ(get_subcomp_variant({"Lurking Leviathan"}, "Beast Scaling")->name,
            "Beasts - Leviathan");
  EXPECT_FALSE(get_subcomp_variant({"Lurking Leviathan"}, "Mech Synergy").has_value());
  EXPECT_FALSE(get_subcomp_variant({"Nobody"}, "Beast Scaling").has_value());
}

TEST(CompLibrary, EachCompositionsEnginesAreFoundOnItsBoard) {
  for (const auto& [comp, cards] : CRITICAL_SUPPORT_BY_COMP()) {
    // A misspelt composition here would leave its engines unprotected without a sign.
    EXPECT_NE(find_comp(comp), nullptr) << comp;
    for (const auto& card : cards) {
      auto found = get_critical_on_board({card}, {comp});
      ASSERT_EQ(found.size(), 1u) << card;
      EXPECT_EQ(found[0].reason, is_critical_support(card) ? "universal engine" : comp + " core");
    }
  }
  EXPECT_FALSE(CRITICAL_SUPPORT_BY_COMP().contains("Economy Scaling"));
  EXPECT_TRUE(get_critical_on_board({"Stalwart Kodo"}, {"Economy Scaling"}).empty());
}

TEST(CompLibrary, TeammateCardsAreOfferedInDuosOnly) {
  Engine e{CardKnowledge::from_json(nlohmann::json::array()), HeroKnowledge::built_in()};
  struct Case {
    const char* card;
    bool duos_only;
  };
  const Case cases[] = {{"Bottom Feeder", true},
                        {"Doting Dracthyr", true},
                        {"Faceless One", true},
                        {"Gathering Stormer", true},
                        {"Glorious Gloopling", true},
                        {"Grave Narrator", true},
                        {"Loyal Mobster", true},
                        {"Mishmash", true},
                        {"Sandy", true},
                        {"Support System", true},
                        {"Sklibb, Demon Hunter", true},
                        {"Stalwart Kodo", false},
                        {"Sandy the Second", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(is_card_available(e, c.card, {}, false, "solo"), !c.duos_only) << c.card;
    EXPECT_TRUE(is_card_available(e, c.card, {}, false, "duos")) << c.card;
  }
}

TEST(CompLibrary, TribeMentionsAreFoundForEveryTribe) {
  EXPECT_EQ(tribe_refs_of("undead QUILBOAR pirates; Nagas, murlocs and mechs, elementals, dragon "
                          "Demons beast"),
            (std::vector<std::string>{"Beast", "Demon", "Dragon", "Elemental", "Mech", "Murloc",
                                      "Naga", "Pirate", "Quilboar", "Undead"}))
      << "every tribe, in the table's order";
}

TEST(HeroKnowledge, LooseLookupAndItsFallbacks) {
  auto h = HeroKnowledge::built_in();
  EXPECT_EQ(h.get_hero_data("Patches the Pirate")["power_type"], "start_of_game")
      << "its first four letters occur in patchwerk";
  EXPECT_EQ(h.get_hero_starting_health("Patches the Pirate"), 30);
  EXPECT_EQ(h.get_hero_data("")["power_type"], "unknown");
  EXPECT_FALSE(h.hero_favors_comp("", "Beast Scaling"));
  EXPECT_TRUE(h.hero_favors_comp("Patchwerk", "Anything At All"));
  EXPECT_TRUE(h.hero_favors_comp("chenvaala", "Elemental Scaling"));
  EXPECT_FALSE(h.hero_favors_comp("Chenvaala", "Beast Scaling"));
}

TEST(HeroKnowledge, StartingHealthAndPressureThresholds) {
  auto h = HeroKnowledge::from_json({{"Patchwerk", {{"armor", 12}}},
                                     {"Armoured", {{"armor", 15}}},
                                     {"Tough", {{"armor", 10}}},
                                     {"Plain", {{"favored_comps", {"Beast Scaling"}}}}});
  struct Case {
    const char* hero;
    int start, critical, high, medium;
  };
  for (const Case& c : {Case{"Patchwerk", 60, 10, 20, 30}, Case{"Armoured", 45, 10, 20, 30},
                        Case{"Tough", 40, 8, 16, 25}, Case{"Plain", 30, 8, 15, 24}}) {
    EXPECT_EQ(h.get_hero_starting_health(c.hero), c.start) << c.hero;
    auto t = h.get_hero_pressure_threshold(c.hero);
    EXPECT_EQ(t["CRITICAL"], c.critical) << c.hero;
    EXPECT_EQ(t["HIGH"], c.high) << c.hero;
    EXPECT_EQ(t["MEDIUM"], c.medium) << c.hero;
  }
}

TEST(HeroKnowledge, SequencingNoteGoesFirstWhenRelevant) {
  auto h = HeroKnowledge::from_json(
      {{"Loner", {{"sequencing_note", "Roll early."}}},
       {"Beasty", {{"sequencing_note", "Buy beasts."}, {"favored_comps", {"Beast Scaling"}}}},
       {"Clicker",
        {{"sequencing_note", "Press it."},
         {"power_type", "activated"},
         {"favored_comps", {"Beast Scaling"}}}}});
  auto run = [&](const char* hero, const char* best) {
    std::vector<std::string> plan = {"Level up."};
    h.apply_hero_sequencing({{"hero", hero}, {"_best_comp_name", best}}, plan);
    return plan;
  };
  EXPECT_EQ(run("Unknown", "Beast Scaling"), std::vector<std::string>{"Level up."});
  EXPECT_EQ(run("Loner", "Mech Synergy").front(), "[Hero - Loner] Roll early.");
  EXPECT_EQ(run("Beasty", "Mech Synergy"), std::vector<std::string>{"Level up."});
  EXPECT_EQ(run("Beasty", "Beast Scaling").front(), "[Hero - Beasty] Buy beasts.");
  EXPECT_EQ(run("Clicker", "Mech Synergy").front(), "[Hero - Clicker] Press it.");
  std::vector<std::string> already = {"Roll early."};
  h.apply_hero_sequencing({{"hero", "Loner"}}, already);
  EXPECT_EQ(already.size(), 1u) << "the bare note is already in the plan";
}

TEST(HeroKnowledge, LoadsTheFileOrTheBuiltInTable) {
  test_support::TempDir dir;
  common::Folders folders{dir / "res", dir / "work", std::nullopt};
  EXPECT_EQ(HeroKnowledge::load(folders).HERO_DB.size(), 3u);
  test_support::write_file(dir / "res" / "hero_db_full.json", "{\"A\": {\"armor\": 5}}");
  EXPECT_EQ(HeroKnowledge::load(folders).get_hero_starting_health("A"), 35);
  test_support::write_file(dir / "res" / "hero_db_full.json", "{broken");
  EXPECT_THROW(HeroKnowledge::load(folders), std::runtime_error);
  test_support::write_file(dir / "res" / "hero_db_full.json", "[]");
  EXPECT_THROW(HeroKnowledge::load(folders), std::runtime_error);
}

}  // namespace
}  // namespace synergy_engine
