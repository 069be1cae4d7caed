// The card knowledge base: automatic tags, roles and priorities, overrides, tiers, failures.
#include "synergy_engine/card_knowledge.h"

#include <gtest/gtest.h>

#include <set>

#include "card_fixture.h"
#include "support/test_support.h"

namespace synergy_engine {
namespace {

using json = nlohmann::json;

json card(const std::string& name, const json& extra = json::object()) {
  return test::card(name, "Beast", 1, extra);
}

TEST(CardKnowledge, AutomaticTagsFromTribeAndKeywords) {
  EXPECT_EQ(_auto_tags(card("A", {{"race", "NEUTRAL"}})), std::vector<std::string>{});
  EXPECT_EQ(_auto_tags(card("A", {{"race", "All"}})), std::vector<std::string>{});
  EXPECT_EQ(_auto_tags(card("A", {{"race", "BEAST"}, {"taunt", true}, {"rally", 1}})),
            (std::vector<std::string>{"beast", "taunt", "rally"}));
}

TEST(CardKnowledge, AutomaticPriorityAndRole) {
  struct Case {
    json extra;
    int priority;
    const char* role;
  };
  for (const Case& c : {Case{{{"tier", 3}, {"atk", 4}, {"health", 5}}, 53, "utility"},
                        Case{{{"tier", 7}, {"atk", 30}, {"health", 30}}, 105, "frontline"},
                        Case{{{"tier", 9}, {"atk", 20}, {"health", 40}}, 55, "frontline"},
                        Case{{{"tier", 2}, {"atk", 7}, {"health", 6}}, 44, "carry"},
                        Case{{{"tier", 2}, {"atk", 7}, {"health", 7}}, 44, "frontline"},
                        Case{{{"tier", 1}, {"taunt", true}}, 30, "frontline"}}) {
    json rec = card("A", c.extra);
    EXPECT_EQ(_auto_priority(rec), c.priority) << rec.dump();
    EXPECT_EQ(_auto_roles(rec), std::vector<std::string>{c.role}) << rec.dump();
  }
}

TEST(CardKnowledge, OverridesMergeTagsAndReplaceRolesAndPriority) {
  auto k = CardKnowledge::from_json(json::array(
      {card("Brann Bronzebeard", {{"race", "Neutral"}, {"battlecry", true}, {"tier", 5}}),
       card("Plain Cat"), card("Wrath Weaver", {{"race", "Demon"}})}));
  EXPECT_EQ(
      k.CARD_TAGS.at("Brann Bronzebeard"),
      (std::vector<std::string>{"battlecry", "scaling", "engine", "trigger_abuse", "flex_scaler"}));
  EXPECT_EQ(k.CARD_ROLES.at("Brann Bronzebeard"),
            (std::vector<std::string>{"engine", "support", "backline"}));
  EXPECT_EQ(k.CARD_PRIORITY.at("Brann Bronzebeard"), 100);
  EXPECT_EQ(k.CARD_ROLES.at("Plain Cat"), std::vector<std::string>{"utility"});
  EXPECT_EQ(k.CARD_PRIORITY.at("Plain Cat"), 30);
  EXPECT_EQ(k.CARD_PRIORITY.at("Wrath Weaver"), 30) << "no priority row: the automatic value";
  EXPECT_FALSE(k.CARD_PRIORITY.contains("Kangor's Apprentice")) << "a row without a record";
}

TEST(CardKnowledge, TierLookupTakesTheFirstWholeNumberOneToSeven) {
  auto k = CardKnowledge::from_json(
      json::array({card("A", {{"techlevel", 0}, {"tier", 4}}), card("B", {{"tier", "4"}}),
                   card("C", {{"tier", 2.5}, {"TIER", 6}}), card("D", {{"tier", 1}}),
                   card("D", {{"tier", 3}})}));
  EXPECT_EQ(k.get_card_tier("A"), 4);
  EXPECT_EQ(k.get_card_tier("B"), std::nullopt);
  EXPECT_EQ(k.get_card_tier("C"), 6);
  EXPECT_EQ(k.get_card_tier("D"), 3) << "the later record of a name wins";
  EXPECT_EQ(k.get_card_tier("Nobody"), std::nullopt);
}

TEST(CardKnowledge, LoadingFailsWithoutUsableCardData) {
  test_support::TempDir dir;
  common::Folders folders{dir / "res", dir / "work", std::nullopt};
  try {
    CardKnowledge::load(folders);
    FAIL() << "loaded without a file";
  } catch (const CardDataError& e) {
    EXPECT_STREQ(e.what(),
                 "bg_card_data.json not found. Place it in the same folder as synergy_engine.");
  }
  for (const char* text : {"{not json", "{}", "[{\"name\": \"A\"}]", "[1]"}) {
    test_support::write_file(dir / "work" / "bg_card_data.json", text);
    EXPECT_THROW(CardKnowledge::load(folders), CardDataError) << text;
  }
  test_support::write_file(dir / "work" / "bg_card_data.json", json::array({card("A")}).dump());
  EXPECT_EQ(CardKnowledge::load(folders).card_db.size(), 1u);
}

TEST(CardKnowledge, TheBundledCardDataLoads) {
  auto root = test_support::source_dir() / "data";
  auto k = CardKnowledge::load(common::Folders{root, root, std::nullopt});
  EXPECT_GT(k.card_db.size(), 50u);
  for (const auto& [name, roles] : k.CARD_ROLES) EXPECT_FALSE(roles.empty()) << name;
}

// The override tables are read by word: the shop grid watches the resource words, the grader the
// roles. A misspelt word would silently do nothing, so every word must be one of the vocabulary.
TEST(CardKnowledge, OverrideTablesKeepTheirShapeAndVocabulary) {
  static const std::set<std::string> kTags = {"scaling",
                                              "economy",
                                              "engine",
                                              "blood_gems",
                                              "quilboar_synergy",
                                              "battlecry",
                                              "undead_synergy",
                                              "dragon_synergy",
                                              "permanent_buff",
                                              "elemental_synergy",
                                              "mech_synergy",
                                              "naga_synergy",
                                              "pirate_synergy",
                                              "tavern_spell",
                                              "beast_synergy",
                                              "murloc_synergy",
                                              "demon_synergy",
                                              "deathrattle",
                                              "carry",
                                              "support",
                                              "flex_scaler",
                                              "rally",
                                              "end_of_turn",
                                              "trigger_abuse",
                                              "sell_value",
                                              "taunt",
                                              "avenge",
                                              "hand_synergy",
                                              "positioning_critical",
                                              "adjacent_trigger",
                                              "divine_shield",
                                              "magnetic",
                                              "buff_giver",
                                              "discover",
                                              "spellcraft",
                                              "bounty",
                                              "damage_trigger",
                                              "self_scaling",
                                              "buff_receiver",
                                              "start_of_combat",
                                              "tempo",
                                              "choose_one",
                                              "cleave",
                                              "demon_fodder",
                                              "golden_payoff",
                                              "windfury",
                                              "cost_health",
                                              "damage_dealer",
                                              "disruption",
                                              "hero_damage",
                                              "reborn",
                                              "scam",
                                              "self_synergy",
                                              "venomous",
                                              "all_tribes",
                                              "anti_reborn",
                                              "anti_taunt",
                                              "spellcraft_target",
                                              "token"};
  static const std::set<std::string> kRoles = {
      "backline",      "utility", "frontline", "support",     "scaling", "engine",   "carry",
      "trigger_core",  "economy", "tempo",     "deathrattle", "payoff",  "receiver", "scam",
      "buff_receiver", "cleave",  "taunt",     "token",       "value"};
  std::set<std::string> tagged;
  for (const auto& row : manual_tag_overrides()) {
    EXPECT_TRUE(tagged.insert(row.card).second) << "two tag rows for " << row.card;
    EXPECT_GE(row.tags.size(), 1u) << row.card;
    EXPECT_LE(row.tags.size(), 7u) << row.card;
    std::set<std::string> seen;
    for (const char* t : row.tags) {
      EXPECT_TRUE(kTags.count(t)) << row.card << ": " << t;
      EXPECT_TRUE(seen.insert(t).second) << row.card << " repeats " << t;
    }
  }
  EXPECT_EQ(tagged.size(), 276u);
  std::set<std::string> roled;
  for (const auto& row : manual_role_overrides()) {
    EXPECT_TRUE(roled.insert(row.card).second) << row.card;
    EXPECT_TRUE(tagged.count(row.card)) << row.card << " has roles but no tags";
    EXPECT_GE(row.roles.size(), 1u) << row.card;
    EXPECT_LE(row.roles.size(), 4u) << row.card;
    for (const char* r : row.roles) EXPECT_TRUE(kRoles.count(r)) << row.card << ": " << r;
  }
  EXPECT_EQ(roled.size(), 190u);
  std::set<std::string> prioritised;
  for (const auto& row : manual_priority_overrides()) {
    EXPECT_TRUE(prioritised.insert(row.card).second) << row.card;
    EXPECT_GE(row.priority, 55) << row.card;
    EXPECT_LE(row.priority, 100) << row.card;
    if (!tagged.count(row.card)) {
      EXPECT_STREQ(row.card, "Kangor's Apprentice");
    }
  }
  EXPECT_EQ(prioritised.size(), 90u);
}

// Every override row names a card the bundled data holds, so no row is dead weight.
TEST(CardKnowledge, EveryOverrideRowHasABundledCard) {
  auto root = test_support::source_dir() / "data";
  auto k = CardKnowledge::load(common::Folders{root, root, std::nullopt});
  for (const auto& row : manual_tag_overrides()) EXPECT_TRUE(k.card_db.count(row.card)) << row.card;
  for (const auto& row : manual_priority_overrides())
    EXPECT_TRUE(k.card_db.count(row.card)) << row.card;
  EXPECT_EQ(k.CARD_PRIORITY.at("Brann Bronzebeard"), 100);
  EXPECT_EQ(k.CARD_PRIORITY.at("Kangor's Apprentice"), 80);
}

}  // namespace
}  // namespace synergy_engine
