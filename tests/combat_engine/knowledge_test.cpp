// Stat precedence, keywords, tribes and the six-place search of the simulator's data files.
#include <gtest/gtest.h>

#include "combat_engine/compiled_cards.h"
#include "combat_fixture.h"
#include "support/test_support.h"

namespace combat_engine::test {
namespace {

// The rows together fix the order in which sources answer: an override, then the built-in table,
// then the card record, then a default of 3/3. A new source has to be slotted into that order
// without moving the others.
TEST(CombatKnowledge, StatPrecedence) {
  CombatKnowledge::Documents d;
  // These entries cover three situations: a usable pair, a list of the wrong length, and an entry
  // that carries no stats at all. The last two must let the lookup go on to the next source
  // instead of ending it.
  d.stat_overrides = {{"overrides",
                       {{"Stalwart Kodo", {{"stats", {20, 40}}}},
                        {"Titus Rivendare", {{"stats", {9, 9, 9}}}},
                        {"Zero Attack", {{"note", "no stats"}}}}}};
  // Titus Rivendare gets a 2/2 record so that the expected 1/7 can come from nowhere but the
  // built-in table, which proves the table is asked before the record.
  auto k = knowledge(
      json::array({card("Zero Attack", "Beast", 0, 0),
                   card("Attack Field", "Beast", 0, 5, {{"attack", 4}}),
                   card("Titus Rivendare", "Neutral", 2, 2), card("Plain Card", "Beast", 2, 6)}),
      d);
  struct Case {
    const char* name;
    int atk, health;
  } cases[] = {
      {"Stalwart Kodo", 20, 40},  // an override wins over the built-in table
      {"Titus Rivendare", 1, 7},  // three stats are no stats: the built-in table decides
      {"Zero Attack", 3, 3},      // a stored 0 counts as missing
      {"Attack Field", 4, 5},     // `attack` stands in for a zero `atk`
      {"Plain Card", 2, 6},       // the card table
      {"Nobody Knows Me", 3, 3},  // no source
      {"Famished Felbat", 6, 3},  // built-in table without a card record
  };
  for (const auto& c : cases) {
    EXPECT_EQ(k._get_stats(c.name), std::make_pair(c.atk, c.health)) << c.name;
  }
}

TEST(CombatKnowledge, UnitsTakeKeywordsAndGoldenDoubles) {
  auto k = knowledge(json::array({card("Breezy", "Elemental", 2, 2, {{"windfury", true}}),
                                  card("Mantid King", "Neutral", 3, 3),
                                  card("Tunnel Blaster", "Neutral", 3, 7, {{"cleave", false}})}));
  // No record is given for this name, so its stats come from the built-in table. Golden doubles
  // them, 16/32 to 32/64, and max_health has to follow health or the two would disagree from the
  // start.
  Unit kodo = make_unit(k.profile("Stalwart Kodo"), true);
  EXPECT_EQ(kodo.atk, 32);
  EXPECT_EQ(kodo.health, 64);
  EXPECT_EQ(kodo.max_health, 64);
  // Windfury shows up as two attacks in hand; a unit without it starts with one, as the plain unit
  // below does.
  EXPECT_EQ(make_unit(*k.find("Breezy")).attacks_left, 2);
  // The record for this card names no keyword, so venomous must come from what the simulator knows
  // about the name itself.
  EXPECT_TRUE(make_unit(*k.find("Mantid King")).venomous);
  // The record says cleave is false and the unit still cleaves: a keyword known by name is not
  // switched off by the record.
  EXPECT_TRUE(make_unit(*k.find("Tunnel Blaster")).cleave);

  // A name without any source still yields a playable unit, a 3/3 with one attack and no keywords,
  // so a board with an unknown card can be simulated.
  const std::string name = "Nobody Knows Me";
  Unit plain = create_unit(k, name);
  EXPECT_EQ(*plain.name, name);
  EXPECT_EQ(plain.atk, 3);
  EXPECT_EQ(plain.max_health, 3);
  EXPECT_EQ(plain.attacks_left, 1);
  EXPECT_FALSE(plain.taunt || plain.reborn || plain.divine_shield || plain.windfury ||
               plain.venomous || plain.cleave || plain.dead || plain.golden);
}

TEST(CombatKnowledge, BoardsKeepNameOrderAndAliveSkipsTheDead) {
  auto k = knowledge(json::array({card("A", "Beast", 1, 1), card("B", "Beast", 2, 2)}));
  auto board = std::make_unique<Board>();
  const std::vector<std::string> names = {"B", "Stranger", "A"};
  // The unknown name in the middle must keep its slot. If it were skipped, the units after it
  // would move left and their neighbours would change.
  create_board(k, names, *board);
  ASSERT_EQ(board->size, 3);
  EXPECT_EQ(*board->units[1].name, "Stranger");
  EXPECT_FALSE(board->units[0].golden);
  // Death is a flag: the unit stays in its slot and alive() filters it out, keeping board order
  // among the rest. Code that walks units directly therefore has to test dead itself.
  board->units[0].dead = true;
  auto living = alive(*board);
  ASSERT_EQ(living.size(), 2u);
  EXPECT_EQ(*living[0]->name, "Stranger");
  EXPECT_EQ(*living[1]->name, "A");
}

TEST(CombatKnowledge, TribeLookupLayersAndIgnoresCase) {
  CombatKnowledge::Documents d;
  // Two Face is a Mech in its record and Everything a Beast, so each answer below shows whether
  // these lists or the record decided. The tribe words are stored in mixed case to check that case
  // is ignored on the data side as well as in the question.
  d.dual_tribe = {{"dual_tribe_minions", {{{"name", "Two Face"}, {"races", {"beast", "Undead"}}}}},
                  {"all_tribe_minions", {{{"name", "Everything"}}}}};
  auto k = knowledge(json::array({card("Two Face", "Mech", 1, 1), card("Everything", "Beast", 1, 1),
                                  card("Listed", "Neutral", 1, 1, {{"races", {"Naga", "pirate"}}}),
                                  card("Raceless", "", 1, 1)}),
                     d);
  EXPECT_TRUE(k.has_tribe("Two Face", "BEAST"));
  EXPECT_TRUE(k.has_tribe("Two Face", "undead"));
  EXPECT_FALSE(k.has_tribe("Two Face", "Mech"));    // the dual-tribe list replaces the record
  EXPECT_TRUE(k.has_tribe("Everything", "Gnoll"));  // a word no card uses
  EXPECT_TRUE(k.has_tribe("Listed", "PIRATE"));
  EXPECT_FALSE(k.has_tribe("Listed", "Neutral"));  // `races` wins over `race`
  EXPECT_FALSE(k.has_tribe("Raceless", "Beast"));
  EXPECT_FALSE(k.has_tribe("Nobody", "Beast"));
  // The tribes stored on the profile must agree with has_tribe: Everything counts as a Mech
  // although its record says Beast, and Two Face has the second of its listed tribes.
  EXPECT_TRUE(in_tribe(k.find("Everything")->tribes, kMech));
  EXPECT_TRUE(in_tribe(k.find("Two Face")->tribes, kUndead));
}

TEST(CombatKnowledge, LaterRecordOfTheSameNameWinsAndMapsAreTakenAsTheyAre) {
  // Nothing is merged between the two records: the answer 5/6 is the second one whole.
  auto list = knowledge(json::array({card("Twin", "Beast", 1, 1), card("Twin", "Beast", 5, 6)}));
  EXPECT_EQ(list._get_stats("Twin"), std::make_pair(5, 6));
  // In the map form the key is the card's name; the record inside need not repeat it.
  auto map = knowledge(json{{"Keyed", {{"atk", 7}, {"health", 8}}}});
  EXPECT_EQ(map._get_stats("Keyed"), std::make_pair(7, 8));
}

TEST(CombatKnowledge, SixPlaceSearchPassesOverBrokenCopies) {
  test_support::TempDir module, work;
  // This copy exists but does not parse. It must count as absent, so that the search reaches the
  // good copy in the work folder instead of stopping or throwing.
  test_support::write_file(module / "soc_db.json", "{ broken");
  test_support::write_file(work / "soc_db.json", R"({"Amber Guardian": {"effect_type": "x"}})");
  test_support::write_file(work / "data" / "avenge_db.json", R"({"A": {"threshold": 2}})");
  common::Folders f{module.path(), work.path(), std::nullopt};
  EXPECT_TRUE(_try_load_json("soc_db.json", f).contains("Amber Guardian"));
  EXPECT_TRUE(_try_load_json("avenge_db.json", f).contains("A"));
  // A file found nowhere gives an empty object, not null or an exception, so callers can look up
  // keys in the result straight away.
  EXPECT_EQ(_try_load_json("missing.json", f), json::object());

  // Written after the same name was already looked up: the new answer shows both the order of the
  // places and that an earlier result is not remembered between calls.
  test_support::write_file(module / "data" / "soc_db.json", R"({"First": {}})");
  EXPECT_TRUE(_try_load_json("soc_db.json", f).contains("First"));  // module/data before work
}

// Given card records read once elsewhere and a folder holding another card file: the simulator
// plays the records' cards and reads only its own files from the folder.
TEST(CombatKnowledge, CardDataComesFromTheSharedRecords) {
  test_support::TempDir dir;
  // A decoy: if the loader read cards from the folder, On Disk would turn up in the knowledge and
  // the last check would fail.
  test_support::write_file(dir / "bg_card_data.json", R"([{"name": "On Disk", "atk": 9}])");
  test_support::write_file(dir / "dual_tribe_db.json",
                           R"({"all_tribe_minions": [{"name": "Shared"}]})");
  common::Folders f{dir.path(), dir.path(), std::nullopt};
  auto records = common::CardRecords::from_json(
      json::array({card("Shared", "Beast", 4, 5, {{"taunt", true}})}));
  auto k = CombatKnowledge::load(f, *records);
  EXPECT_EQ(k._get_stats("Shared"), std::make_pair(4, 5));
  EXPECT_TRUE(k.find("Shared")->taunt);
  EXPECT_TRUE(k.has_tribe("Shared", "Mech")) << "dual_tribe_db.json is still read from the folder";
  // find() gives null for a name that no source mentions, so a caller with an arbitrary name must
  // test the pointer before using it.
  EXPECT_EQ(k.find("On Disk"), nullptr);
}

TEST(CombatKnowledge, DataGatesAndDeathrattleFlags) {
  CombatKnowledge::Documents d = {};
  d.stat_overrides = gates();
  // This has to follow the assignment of gates(), which replaces the whole document and would wipe
  // out an entry added earlier.
  d.stat_overrides["overrides"]["Marked"] = {{"engine_logic", {{"trigger", "deathrattle"}}}};
  auto k = knowledge(json::array({card("Flagged", "Beast", 1, 1, {{"deathrattle", true}})}), d);
  EXPECT_TRUE(k.find("Goldrinn, the Great Wolf")->dr_gate);
  // A deathrattle can be declared in two ways, by an override whose engine_logic trigger is
  // deathrattle or by the flag on the card record, and either one is enough.
  EXPECT_TRUE(k._has_deathrattle("Marked"));
  EXPECT_TRUE(k._has_deathrattle("Flagged"));
  EXPECT_FALSE(k._has_deathrattle("Nobody"));
  // The counterpart without the gates: the card is still known from the built-in tables, but its
  // gate stays shut, so the data and not the name opens it.
  auto off = knowledge(json::array());
  EXPECT_FALSE(off.find("Goldrinn, the Great Wolf")->dr_gate);
}

TEST(CombatKnowledge, CompiledNamesAreUniqueAndCoverEveryTable) {
  auto names = compiled_card_names();
  // A set drops repeats, so a name listed twice would leave it smaller than the list.
  std::set<std::string> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), names.size());
  for (const char* n :
       {"Stalwart Kodo", "P-0UL-TR-0N", "Fire-forged Evoker", "Champion of Sargeras",
        "Transport Reactor", "Woodland Defiler", "Blade Collector", "Skeleton"}) {
    EXPECT_TRUE(unique.contains(n)) << n;
  }
}

// The shipped data files load and say what the simulator needs.
TEST(CombatKnowledge, ShippedDataFiles) {
  auto data = test_support::source_dir() / "data";
  common::Folders f{data, data, std::nullopt};
  auto k = CombatKnowledge::load(f);
  for (const char* gated : {"Goldrinn, the Great Wolf", "Ship Master Eudora", "Eternal Summoner"}) {
    EXPECT_TRUE(k.find(gated)->dr_gate) << gated;
  }
  // With an empty database the loop below would run zero times and pass without checking anything.
  ASSERT_FALSE(k.rally_db.empty());
  for (const auto& [name, entry] : k.rally_db.items()) {
    // The assertion comes before the next line reads through the optional. An effect type in the
    // shipped data that the simulator does not know ends up as kUnhandled and fails there, with
    // the card's name in the message.
    ASSERT_TRUE(k.find(name)->rally.has_value());
    EXPECT_NE(k.find(name)->rally->type, RallyType::kUnhandled) << name;
  }
  for (const auto& [name, entry] : k.avenge_db.items()) EXPECT_TRUE(k.find(name)->avenges) << name;
  EXPECT_TRUE(k.has_tribe("Sinrunner Blanchy", "Undead"));
  EXPECT_EQ(k.find("Amber Guardian")->soc, SocType::kBuffDragons);
}

}  // namespace
}  // namespace combat_engine::test
