// The shipped hero and placement files: every record in the shape the readers take, every
// favoured composition one of the library's, and one placement entry per hero.
#include <gtest/gtest.h>

#include <set>

#include "hero_power_advisor/compiled_cards.h"
#include "hero_power_advisor/hero_pick.h"
#include "support/test_support.h"
#include "synergy_engine/comp_library.h"

namespace hero_power_advisor {
namespace {

common::Folders shipped() {
  auto data = test_support::source_dir() / "data";
  return common::Folders{data, data, std::nullopt};
}

// Heroes the card importer added from the game's data, whose favoured compositions, notes and
// placement a maintainer has still to write: they carry the game's facts only.
std::set<std::string> awaiting_notes() {
  auto doc = nlohmann::json::parse(
      test_support::read_file(test_support::source_dir() / "data" / "card_data_source.json"));
  std::set<std::string> out;
  for (const auto& h : doc.value("heroes_awaiting_our_notes", nlohmann::json::array())) {
    out.insert(h.get<std::string>());
  }
  return out;
}

TEST(ShippedHeroData, RecordsHaveTheReadersShape) {
  auto k = HeroPickKnowledge::load(shipped());
  ASSERT_GT(k.hero_db.size(), 50u);
  const auto awaiting = awaiting_notes();
  const std::set<std::string> powers = {"activated", "start_of_combat", "start_of_turn",
                                        "triggered", "on_buy",          "passive",
                                        "on_sell",   "start_of_game"};
  for (const auto& [hero, rec] : k.hero_db.items()) {
    SCOPED_TRACE(hero);
    ASSERT_TRUE(rec.is_object());
    ASSERT_TRUE(rec["favored_comps"].is_array());
    const bool ours = !awaiting.contains(hero);
    EXPECT_EQ(rec["favored_comps"].empty(), !ours) << "listed as awaiting notes: " << !ours;
    for (const auto& c : rec["favored_comps"]) {
      EXPECT_TRUE(c == "Any" || synergy_engine::find_comp(c.get<std::string>()) != nullptr) << c;
    }
    EXPECT_TRUE(powers.contains(rec.value("power_type", ""))) << rec["power_type"];
    EXPECT_TRUE(rec["cost"].is_number_integer() && rec["cost"].get<int>() >= 0);
    EXPECT_TRUE(rec["armor"].is_number_integer() && rec["armor"].get<int>() >= 0);
    EXPECT_FALSE(rec.value("hp_text", "").empty());
    if (ours) {
      EXPECT_FALSE(rec.value("sequencing_note", "").empty());
    }
    EXPECT_TRUE(!rec.contains("buddy") || rec["buddy"].is_string());
  }
}

TEST(ShippedHeroData, OnePlacementEntryPerHero) {
  auto k = HeroPickKnowledge::load(shipped());
  std::set<std::string> heroes, placed;
  const auto awaiting = awaiting_notes();
  for (const auto& [hero, rec] : k.hero_db.items()) {
    if (!awaiting.contains(hero)) heroes.insert(hero);
  }
  for (const auto& [hero, entry] : k.meta_data.items()) {
    placed.insert(hero);
    EXPECT_TRUE(entry["avg_place"].is_number()) << hero;
    double avg = entry["avg_place"].get<double>();
    EXPECT_TRUE(avg >= 1.0 && avg <= 8.0) << hero;
    EXPECT_FALSE(entry.value("tier", "").empty()) << hero;
  }
  EXPECT_EQ(heroes, placed);
  auto doc = nlohmann::json::parse(
      test_support::read_file(test_support::source_dir() / "data" / "meta_data.json"));
  EXPECT_TRUE(doc["as_of"].is_string()) << "the date the estimate reflects";
}

TEST(ShippedHeroData, TheCompositionEngineReadsItToo) {
  auto h = synergy_engine::HeroKnowledge::load(shipped());
  EXPECT_EQ(h.get_hero_starting_health("Patchwerk"), 60);
  EXPECT_TRUE(h.hero_favors_comp("Chenvaala", "Elemental Scaling"));
  EXPECT_TRUE(h.hero_favors_comp("Patchwerk", "Beast Scaling"));
  EXPECT_TRUE(compiled_card_names().empty()) << "the hero power tables name no minion";
}

}  // namespace
}  // namespace hero_power_advisor
