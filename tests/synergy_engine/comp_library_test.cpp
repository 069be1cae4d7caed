// The composition library's tables and the hero lookups.
#include "synergy_engine/comp_library.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace synergy_engine {
namespace {

TEST(CompLibrary, SixteenCompositionsInOrderWithTheirVariantsAndEngines) {
  ASSERT_EQ(COMP_LIBRARY().size(), 16u);
  EXPECT_EQ(COMP_LIBRARY().front().name, "Trigger Abuse");
  EXPECT_EQ(COMP_LIBRARY().back().name, "Back to Back");
  ASSERT_NE(find_comp("Beast Scaling"), nullptr);
  EXPECT_EQ(find_comp("Beast Scaling")->tribes_required, std::vector<std::string>{"Beast"});
  EXPECT_EQ(find_comp("Beast Scaling")->requirements.front(),
            (std::pair<std::string, int>{"beast_synergy", 34}));
  EXPECT_EQ(find_comp("beast scaling"), nullptr) << "names compare exactly";
  size_t variants = 0;
  for (const auto& [comp, list] : SUBCOMP_VARIANTS()) {
    EXPECT_NE(find_comp(comp), nullptr) << comp;
    variants += list.size();
  }
  EXPECT_EQ(SUBCOMP_VARIANTS().size(), 11u);
  EXPECT_EQ(variants, 22u);
  for (const auto& c : COMP_LIBRARY()) EXPECT_TRUE(COMP_DIFFICULTY().contains(c.name)) << c.name;
  EXPECT_EQ(comp_difficulty("Pirate Scaling"), "Hard");
  EXPECT_EQ(comp_difficulty("Nothing Like It"), "Medium");
  EXPECT_EQ(CRITICAL_SUPPORT_BY_COMP().size(), 14u);
  EXPECT_FALSE(CRITICAL_SUPPORT_BY_COMP().contains("Economy Scaling"));
  EXPECT_EQ(DUOS_TEAMMATE_CARDS().size(), 11u);
  EXPECT_EQ(_ALL_TRIBES().size(), 10u);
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
