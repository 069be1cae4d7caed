// The shipped guide file: every guide composition the mapping names is there, each record in
// the shape the readers take, and the mapping covers exactly the engine's compositions.
#include <gtest/gtest.h>

#include <set>

#include "support/test_support.h"
#include "synergy_engine/comp_library.h"
#include "vantor_overlay/compiled_cards.h"
#include "vantor_overlay/guide_library.h"

namespace vantor_overlay {
namespace {

GuideLibrary shipped() {
  auto data = test_support::source_dir() / "data";
  return GuideLibrary::load(common::Folders{data, data, std::nullopt});
}

TEST(ShippedGuide, EveryMappedCompositionIsInTheFile) {
  auto lib = shipped();
  ASSERT_TRUE(lib.available());
  std::set<std::string> engine;
  for (const auto& [engine_name, guides] : synergy_to_vantor()) {
    engine.insert(engine_name);
    for (const auto& g : guides) EXPECT_NE(lib._find_comp_by_name(g), nullptr) << g;
  }
  std::set<std::string> library;
  for (const auto& c : synergy_engine::COMP_LIBRARY()) library.insert(c.name);
  EXPECT_EQ(engine, library);
  EXPECT_TRUE(lib.db_info()["season"].is_string());
}

TEST(ShippedGuide, RecordsHaveTheReadersShape) {
  auto lib = shipped();
  const std::set<std::string> tiers = {"S", "A", "B", "C"}, diffs = {"Easy", "Medium", "Hard"};
  const auto& tribes = synergy_engine::all_tribes();
  std::set<std::string> names;
  for (const auto& r : lib.comps) {
    std::string name = r.value("name", "");
    SCOPED_TRACE(name);
    EXPECT_TRUE(names.insert(name).second) << "names are unique";
    EXPECT_TRUE(tiers.contains(r.value("tier", "")));
    EXPECT_TRUE(diffs.contains(r.value("difficulty", "")));
    EXPECT_FALSE(r.value("description", "").empty());
    EXPECT_FALSE(r.value("concept", "").empty());
    EXPECT_GE(r["core_minions"].size(), 3u);
    EXPECT_TRUE(r["supporting_minions"].is_array());
    const auto& tribe = r["tribe_required"];
    EXPECT_TRUE(tribe.is_null() ||
                std::find(tribes.begin(), tribes.end(), tribe.get<std::string>()) != tribes.end());
    EXPECT_TRUE(r["hero_locked"].is_boolean());
  }
}

TEST(ShippedGuide, EveryCompiledCardIsACapstoneTheAdviceNames) {
  // The data check holds these names to the card data, so they must be the ones the advice
  // shows: each as the supporting minion of a committed guide gets the capstone line.
  const auto names = compiled_card_names();
  ASSERT_FALSE(names.empty());
  for (const auto& card : names) {
    auto lib = GuideLibrary::from_json({{"comps",
                                         {{{"name", "Guide"},
                                           {"tier", "A"},
                                           {"difficulty", "Easy"},
                                           {"core_minions", {"One", "Two", "Three"}},
                                           {"supporting_minions", {"Not A Capstone", card}}}}}});
    auto lines = lib.get_comp_advice({{"board", {"One", "Two", "Three"}}});
    ASSERT_FALSE(lines.empty()) << card;
    EXPECT_EQ(lines.back(), "  T7 capstone target: " + card);
  }
}

}  // namespace
}  // namespace vantor_overlay
