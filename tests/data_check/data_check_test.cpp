// The bundled knowledge files: each parses, each record has the members and types its readers
// need, and every card that a compiled table or another data file names is in the card data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "combat_engine/compiled_cards.h"
#include "hero_power_advisor/compiled_cards.h"
#include "support/test_support.h"
#include "synergy_engine/compiled_cards.h"
#include "vantor_overlay/compiled_cards.h"

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

const std::set<std::string> kTribes = {"Beast",  "Demon", "Dragon", "Elemental", "Mech",
                                       "Murloc", "Naga",  "Pirate", "Quilboar",  "Undead"};

// Names a compiled table uses that are deliberately not minion records.
const std::map<std::string, std::string> kKnownAbsences = {
    {"Fodder", "the grader's never-buy entry matches the bare token name the shop can show"},
};

fs::path data_dir() { return test_support::source_dir() / "data"; }

json load(const fs::path& p) {
  std::ifstream in(p);
  return json::parse(in);
}

std::set<std::string> card_names() {
  std::set<std::string> names;
  for (const auto& r : load(data_dir() / "bg_card_data.json")) names.insert(r.at("name"));
  return names;
}

TEST(DataCheck, EveryDataFileParses) {
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(data_dir())) {
    if (entry.path().extension() != ".json") continue;
    ++files;
    std::ifstream in(entry.path());
    EXPECT_TRUE(json::accept(in)) << entry.path();
  }
  EXPECT_GT(files, 3);
}

TEST(DataCheck, CardRecordsHaveTheirMembersAndTypes) {
  auto cards = load(data_dir() / "bg_card_data.json");
  ASSERT_TRUE(cards.is_array());
  std::set<std::string> names, ids;
  for (const auto& r : cards) {
    ASSERT_TRUE(r.is_object());
    ASSERT_TRUE(r.contains("name") && r["name"].is_string()) << r.dump();
    const std::string name = r["name"];
    EXPECT_TRUE(names.insert(name).second) << "two records named " << name;
    ASSERT_TRUE(r.contains("race") && r["race"].is_string()) << name;
    const std::string race = r["race"];
    EXPECT_TRUE(kTribes.count(race) || race == "Neutral" || race == "All") << name << ": " << race;
    if (r.contains("races")) {
      ASSERT_TRUE(r["races"].is_array()) << name;
      for (const auto& t : r["races"]) EXPECT_TRUE(kTribes.count(t.get<std::string>())) << name;
    }
    ASSERT_TRUE(r.contains("tier") && r["tier"].is_number_integer()) << name;
    EXPECT_GE(r["tier"].get<int>(), 1) << name;
    EXPECT_LE(r["tier"].get<int>(), 7) << name;
    for (const char* m : {"atk", "health"}) {
      ASSERT_TRUE(r.contains(m) && r[m].is_number_integer()) << name << " " << m;
      EXPECT_GE(r[m].get<int>(), 0) << name << " " << m;
    }
    for (const char* m :
         {"battlecry", "deathrattle", "divine_shield", "taunt", "reborn", "windfury"})
      EXPECT_TRUE(r.contains(m) && r[m].is_boolean()) << name << " " << m;
    for (const char* m : {"venomous", "avenge", "rally", "timewarped"})
      if (r.contains(m)) {
        EXPECT_TRUE(r[m].is_boolean()) << name << " " << m;
      }
    if (r.contains("card_id")) {
      ASSERT_TRUE(r["card_id"].is_string()) << name;
      EXPECT_TRUE(ids.insert(r["card_id"]).second) << "card id used twice: " << r["card_id"];
    }
  }
}

TEST(DataCheck, TruthListsTheSameMinionsAndEveryHeroHasAnId) {
  auto truth = load(data_dir() / "bg_cards_truth.json");
  ASSERT_TRUE(truth.is_object() && truth["cards"].is_array());
  EXPECT_EQ(truth, load(data_dir() / "audit" / "bg_cards_truth.json"))
      << "the audit copy must match data/bg_cards_truth.json";
  std::set<std::string> minions;
  for (const auto& c : truth["cards"]) {
    ASSERT_TRUE(c.is_object());
    ASSERT_TRUE(c["name"].is_string() && c["type"].is_string()) << c.dump();
    if (c["type"] == "HERO") {
      EXPECT_TRUE(c.value("card_id", "") != "") << c["name"];
    }
    if (c["type"] != "MINION") continue;
    minions.insert(c["name"]);
    ASSERT_TRUE(c["tribes"].is_array()) << c["name"];
    for (const auto& t : c["tribes"]) EXPECT_TRUE(kTribes.count(t.get<std::string>())) << c["name"];
    EXPECT_TRUE(c["is_pool_minion"].is_boolean()) << c["name"];
  }
  EXPECT_EQ(minions, card_names());
}

TEST(DataCheck, HeroAndAnomalyRecordsHaveTheirTypes) {
  auto anomalies = load(data_dir() / "anomaly_db.json");
  ASSERT_TRUE(anomalies.is_object());
  for (const auto& [name, rec] : anomalies.items())
    for (const char* m : {"text", "scope", "effect"})
      if (rec.contains(m)) {
        EXPECT_TRUE(rec[m].is_string()) << name << " " << m;
      }
  const auto heroes_path = data_dir() / "hero_db_full.json";
  if (!fs::exists(heroes_path)) return;
  auto heroes = load(heroes_path);
  ASSERT_TRUE(heroes.is_object());
  for (const auto& [name, rec] : heroes.items()) {
    ASSERT_TRUE(rec.is_object()) << name;
    if (rec.contains("favored_comps")) {
      EXPECT_TRUE(rec["favored_comps"].is_array()) << name;
    }
    for (const char* m : {"power_type", "hp_text", "sequencing_note", "buddy", "buddy_text"})
      if (rec.contains(m)) {
        EXPECT_TRUE(rec[m].is_string()) << name << " " << m;
      }
    if (rec.contains("cost")) {
      EXPECT_TRUE(rec["cost"].is_null() || rec["cost"].is_number_integer()) << name;
    }
    if (rec.contains("armor")) {
      EXPECT_TRUE(rec["armor"].is_number_integer()) << name;
    }
  }
}

TEST(DataCheck, EveryCardACompiledTableNamesIsInTheCardData) {
  const auto names = card_names();
  std::set<std::string> named = synergy_engine::compiled_card_names();
  for (const auto& c : combat_engine::compiled_card_names()) named.insert(c);
  for (const auto& c : hero_power_advisor::compiled_card_names()) named.insert(c);
  for (const auto& c : vantor_overlay::compiled_card_names()) named.insert(c);
  for (const auto& card : named) {
    if (kKnownAbsences.count(card)) continue;
    EXPECT_TRUE(names.count(card)) << card << " is named by a compiled table but has no record";
  }
}

// Each minion says where its facts came from: the imported card dump or the hand-written table.
// The names the compiled tables use whose facts the dump has not confirmed are reported, so a
// maintainer sees which of the cards the program leans on are still written from memory.
TEST(DataCheck, CompiledTableCardsRestingOnTheHandWrittenTableAreReported) {
  auto truth = load(data_dir() / "bg_cards_truth.json");
  std::map<std::string, std::string> from;
  std::set<std::string> golden;
  for (const auto& c : truth["cards"]) {
    if (c["type"] != "MINION") continue;
    const std::string source = c.value("facts_from", "");
    EXPECT_TRUE(source == "dump" || source == "table") << c["name"] << ": " << source;
    from[c["name"]] = source;
    if (c.contains("golden_card_id")) {
      ASSERT_TRUE(c["golden_card_id"].is_string()) << c["name"];
      EXPECT_TRUE(golden.insert(c["golden_card_id"]).second) << c["golden_card_id"];
    }
  }
  std::set<std::string> named = synergy_engine::compiled_card_names();
  for (const auto& c : combat_engine::compiled_card_names()) named.insert(c);
  for (const auto& c : hero_power_advisor::compiled_card_names()) named.insert(c);
  for (const auto& c : vantor_overlay::compiled_card_names()) named.insert(c);
  std::string unconfirmed;
  size_t count = 0;
  for (const auto& card : named) {
    if (kKnownAbsences.count(card)) continue;
    auto it = from.find(card);
    if (it == from.end()) continue;  // the test above fails for it
    if (it->second != "dump") {
      unconfirmed += (count++ ? ", " : "") + card;
    }
  }
  RecordProperty("compiled_cards_not_in_the_dump", static_cast<int>(count));
  if (count) {
    std::cout << "[data check] " << count << " of the " << named.size()
              << " cards the compiled tables name rest on the hand-written table, not the card "
                 "dump: "
              << unconfirmed << "\n";
  }
}

// The heroes the dump filled in carry their hero power's name and text, and their buddy is a
// minion record.
TEST(DataCheck, HeroPowersAndBuddiesFromTheDumpAreWhole) {
  auto truth = load(data_dir() / "bg_cards_truth.json");
  const auto names = card_names();
  for (const auto& c : truth["cards"]) {
    if (c["type"] != "HERO") continue;
    if (c.contains("hero_power")) {
      const auto& hp = c["hero_power"];
      ASSERT_TRUE(hp.is_object()) << c["name"];
      EXPECT_TRUE(hp.value("name", "") != "" && hp["text"].is_string()) << c["name"];
    }
    if (c.contains("buddy")) {
      EXPECT_TRUE(names.count(c["buddy"].get<std::string>())) << c["name"] << ": " << c["buddy"];
    }
    for (const char* m : {"armor", "health"}) {
      if (c.contains(m)) {
        EXPECT_TRUE(c[m].is_number_integer()) << c["name"] << " " << m;
      }
    }
  }
}

// The combo files (free-text entries and pairs) are checked through the combo reader by the
// shipped-file tests.
TEST(DataCheck, EveryCardADataFileNamesIsInTheCardData) {
  const auto names = card_names();
  std::map<std::string, std::set<std::string>> named;  // card to the files naming it
  auto guide = load(data_dir() / "comp_db.json");
  for (const auto& comp : guide["comps"]) {
    for (const char* m : {"core_minions", "supporting_minions"}) {
      const json list = comp.value(m, json::array());
      for (const auto& c : list) named[c].insert("comp_db.json");
    }
  }
  auto timewarped = load(data_dir() / "timewarped_db.json");
  for (const auto& [card, rec] : timewarped.items()) {
    if (card[0] != '_') named[card].insert("timewarped_db.json");
  }
  auto gems = load(data_dir() / "blood_gem_db.json");
  for (const char* m : {"cards", "sources"}) {
    const json table = gems.value(m, json::object());
    for (const auto& [card, rec] : table.items()) {
      named[card].insert("blood_gem_db.json");
    }
  }
  auto heroes = load(data_dir() / "hero_db_full.json");
  for (const auto& [name, hero] : heroes.items()) {
    if (hero.contains("buddy")) named[hero["buddy"]].insert("hero_db_full.json");
  }
  for (const auto& [card, files] : named) {
    EXPECT_TRUE(names.count(card))
        << card << " is named by " << *files.begin() << " but has no record";
  }
}

// The combat simulator reads a stored attack of 0 as missing (and plays the card with 3), so a
// minion that truly has no attack needs its stats in stat_overrides.json.
TEST(DataCheck, EveryNoAttackMinionHasCombatStats) {
  auto cards = load(data_dir() / "bg_card_data.json");
  auto overrides = load(data_dir() / "stat_overrides.json")["overrides"];
  for (const auto& r : cards) {
    if (r["atk"] != 0) continue;
    const std::string name = r["name"];
    ASSERT_TRUE(overrides.contains(name)) << name << " has 0 attack but no combat stats";
    EXPECT_EQ(overrides[name].value("stats", json::array()), json::array({0, r["health"]})) << name;
  }
}

// A Timewarped card is marked so in the card data, which the composition engine reads.
TEST(DataCheck, TimewarpedCardsAreMarkedInTheCardData) {
  std::set<std::string> marked;
  auto cards = load(data_dir() / "bg_card_data.json");
  for (const auto& r : cards) {
    if (r.value("timewarped", false)) marked.insert(r["name"]);
  }
  std::set<std::string> listed;
  auto timewarped = load(data_dir() / "timewarped_db.json");
  for (const auto& [card, rec] : timewarped.items()) {
    if (card[0] != '_') listed.insert(card);
  }
  EXPECT_EQ(marked, listed);
}

}  // namespace
