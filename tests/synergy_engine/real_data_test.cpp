// The shipped advice files (trinkets, blood gems, combos, combo pairs, Timewarped cards) read
// through their real readers: shapes the readers rely on, and answers a strong player expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "card_fixture.h"
#include "common/json_read.h"
#include "support/test_support.h"
#include "synergy_engine/blood_gems.h"
#include "synergy_engine/combos.h"
#include "synergy_engine/comp_library.h"
#include "synergy_engine/timewarp.h"
#include "synergy_engine/trinkets.h"

namespace synergy_engine {
namespace {

using json = nlohmann::json;

std::filesystem::path data_dir() { return test_support::source_dir() / "data"; }
common::Folders data_folders() { return common::Folders{data_dir(), data_dir(), std::nullopt}; }

json data_file(const char* name) {
  auto doc = common::read_json_file(data_dir() / name);
  if (!doc) ADD_FAILURE() << name << " is missing or not valid JSON";
  return doc.value_or(json());
}

std::set<std::string> comp_names() {
  std::set<std::string> out;
  for (const auto& c : COMP_LIBRARY()) out.insert(c.name);
  return out;
}

bool is_tribe(const std::string& t) {
  const auto& all = all_tribes();
  return std::find(all.begin(), all.end(), t) != all.end();
}

// The composition that belongs to one tribe, for tribe-typed advice.
std::string tribe_of_comp(const std::string& comp) {
  for (const auto& c : COMP_LIBRARY()) {
    if (c.name == comp && c.tribes_required.size() == 1) return c.tribes_required[0];
  }
  return "";
}

void expect_known_comps(const json& rec, const std::string& who) {
  static const auto names = comp_names();
  ASSERT_TRUE(rec.contains("favored_comps")) << who;
  ASSERT_TRUE(rec["favored_comps"].is_array()) << who;
  for (const auto& c : rec["favored_comps"]) {
    EXPECT_TRUE(c.is_string() && names.contains(c.get<std::string>()))
        << who << " favours " << c.dump() << ", which is not a composition of the library";
  }
}

TEST(RealTrinketData, EveryRecordHasTheShapeTheReadersUse) {
  json db = data_file("trinket_db.json");
  ASSERT_TRUE(db.is_object());
  ASSERT_FALSE(db.empty());
  for (const auto& [name, rec] : db.items()) {
    ASSERT_TRUE(rec.is_object()) << name;
    // Scores compare these words exactly, so a lower-case word would silently score nothing.
    EXPECT_TRUE(rec.value("tier", "") == "lesser" || rec.value("tier", "") == "greater") << name;
    std::string impact = rec.value("impact", "");
    EXPECT_TRUE(impact == "HIGH" || impact == "MEDIUM" || impact == "LOW") << name;
    ASSERT_TRUE(rec["cost"].is_number_integer()) << name;
    EXPECT_GE(rec["cost"].get<int>(), 0) << name;
    EXPECT_LE(rec["cost"].get<int>(), 10) << name;
    std::string text = rec.value("text", "");
    EXPECT_FALSE(text.empty()) << name;
    // The ranking shows 80 characters; a longer text loses its end on screen.
    EXPECT_LE(text.size(), 80u) << name;
    expect_known_comps(rec, name);
  }
}

// A trinket made only for tribe compositions must name those tribes, or the lobby check cannot
// push it down when they are out; naming a tribe it does not favour pushes it down wrongly.
TEST(RealTrinketData, TribeTrinketsNameTheirTribe) {
  json db = data_file("trinket_db.json");
  for (const auto& [name, rec] : db.items()) {
    auto refs = tribe_refs_of(rec.value("text", ""));
    std::set<std::string> tribes;
    bool only_tribe_comps = !rec["favored_comps"].empty();
    for (const auto& c : rec["favored_comps"]) {
      auto t = tribe_of_comp(c.get<std::string>());
      if (t.empty()) {
        only_tribe_comps = false;
      } else {
        tribes.insert(t);
      }
    }
    for (const auto& t : only_tribe_comps ? tribes : std::set<std::string>{}) {
      EXPECT_NE(std::find(refs.begin(), refs.end(), t), refs.end())
          << name << " suits a " << t << " composition but its text does not name " << t;
    }
    for (const auto& r : refs) {
      EXPECT_TRUE(tribes.contains(r)) << name << " names " << r << " without favouring it";
    }
  }
}

TEST(RealTrinketData, RankingMatchesWhatAStrongPlayerPicks) {
  auto advice = TrinketAdvice::load(data_folders());
  struct Case {
    std::vector<std::string> offer;
    std::vector<std::string> lobby;
    std::string best;
    std::string worst;
  };
  const std::vector<Case> cases = {
      // No Quilboar in the lobby: the gem trinket is dead weight, the neutral greater one wins.
      {{"Great Boar Sticker", "Karazhan Chess Set", "Feral Talisman"},
       {"Beast", "Mech", "Murloc", "Pirate", "Undead"},
       "Karazhan Chess Set",
       "Great Boar Sticker"},
      // Quilboar in: the gem payoff beats a flat stat trinket.
      {{"Feral Talisman", "Great Boar Sticker"},
       {"Quilboar", "Beast", "Mech", "Naga", "Undead"},
       "Great Boar Sticker",
       "Feral Talisman"},
      // An Elemental lobby wants Nomi Sticker over a small neutral trinket.
      {{"Bronze Timepiece", "Nomi Sticker"},
       {"Elemental", "Dragon", "Demon", "Naga", "Pirate"},
       "Nomi Sticker",
       "Bronze Timepiece"},
      // Dragons out: Emerald Dreamcatcher ranks below a plain lesser trinket.
      {{"Emerald Dreamcatcher", "Holy Mallet"},
       {"Beast", "Mech", "Murloc", "Pirate", "Undead"},
       "Holy Mallet",
       "Emerald Dreamcatcher"},
  };
  for (const auto& c : cases) {
    auto ranked = advice.rank_trinkets_with_tribes(c.offer, c.lobby);
    ASSERT_EQ(ranked.size(), c.offer.size());
    EXPECT_EQ(ranked.front().name, c.best);
    EXPECT_EQ(ranked.back().name, c.worst);
    for (const auto& t : ranked) EXPECT_NE(t.tribe_status, "unknown") << t.name;
  }
}

TEST(RealBloodGemData, ReplacementsAndAdditivesGiveTheExpectedGem) {
  auto gems = BloodGemAdvice::load(data_folders());
  struct Case {
    std::vector<std::string> board;
    int atk;
    int hp;
  };
  const std::vector<Case> cases = {
      {{}, 1, 1},
      {{"Charlga"}, 2, 2},
      {{"Pokey Thornmantle"}, 3, 1},
      // The two replacements do not stack: the higher attack and the higher health apply.
      {{"Charlga", "Pokey Thornmantle"}, 3, 2},
      {{"Sanguine Champion"}, 2, 2},
      {{"Charlga", "Sanguine Champion", "Dreaming Thornweaver"}, 4, 4},
  };
  for (const auto& c : cases) {
    auto v = gems.calculate_blood_gem_value(c.board, {});
    EXPECT_EQ(v.atk, c.atk) << c.board.size();
    EXPECT_EQ(v.hp, c.hp) << c.board.size();
  }
  // Every named gem card carries both numbers; a missing one would read as a silent default.
  json db = data_file("blood_gem_db.json");
  for (const auto& [card, rec] : db["cards"].items()) {
    EXPECT_TRUE(rec["gem_atk"].is_number_integer()) << card;
    EXPECT_TRUE(rec["gem_hp"].is_number_integer()) << card;
  }
}

struct ComboFiles {
  json combos = data_file("combo_db.json");
  json pairs = data_file("combo_pairs.json");
};

TEST(RealComboData, CombosHaveIdsNotesAndRealGates) {
  ComboFiles f;
  ASSERT_TRUE(f.combos.is_object());
  ASSERT_TRUE(f.combos["combos"].is_array());
  ASSERT_TRUE(f.pairs.is_array());
  std::set<json> ids;
  for (const auto& rec : f.combos["combos"]) {
    std::string who = rec.value("name", "?");
    EXPECT_TRUE(ids.insert(rec["id"]).second) << who << ": repeated id";
    EXPECT_FALSE(rec.value("anchor", "").empty()) << who;
    EXPECT_FALSE(rec.value("notes", "").empty()) << who;
    for (const auto& g : rec.value("tribe_gates", json::array())) {
      EXPECT_TRUE(is_tribe(g.get<std::string>())) << who << ": gate " << g;
    }
  }
}

// Every entry of a combo must resolve to cards of the pool, or the combo can never complete.
TEST(RealComboData, EveryEntryNamesCardsOfThePool) {
  ComboFiles f;
  json records = data_file("bg_card_data.json");
  auto cards = CardKnowledge::from_json(records);
  ComboAdvice advice(cards, f.combos, f.pairs);
  for (const auto& rec : f.combos["combos"]) {
    for (const auto& e : rec["cards"]) {
      EXPECT_FALSE(advice._names_in_entry(e.get<std::string>()).empty())
          << rec.value("name", "?") << ": entry names no known card: " << e;
    }
  }
  for (const auto& p : f.pairs) {
    for (const auto& c : p["cards"]) {
      EXPECT_TRUE(cards.card_db.contains(c.get<std::string>())) << c;
    }
  }
}

TEST(RealComboData, PairsHaveTheirPlacementNotesAndBonuses) {
  ComboFiles f;
  std::set<std::vector<std::string>> groups;
  for (const auto& p : f.pairs) {
    auto cards = p["cards"].get<std::vector<std::string>>();
    EXPECT_GE(cards.size(), 2u);
    auto sorted = cards;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_TRUE(groups.insert(sorted).second) << cards[0] << ": the same group twice";
    EXPECT_TRUE(p["score_bonus"].is_number() && p["score_bonus"].get<double>() > 0) << cards[0];
    std::string cat = p.value("category", "");
    EXPECT_FALSE(cat.empty()) << cards[0];
    // The positioning categories are the ones whose slot note the advice prints.
    if (cat == "positioning_adjacent" || cat == "reborn_loop") {
      EXPECT_FALSE(p.value("slot_note", "").empty()) << cards[0];
    }
  }
}

TEST(RealComboData, DetectionOnBoardsAStrongPlayerKnows) {
  ComboFiles f;
  json records = json::array();
  for (const char* n :
       {"Gem Smuggler", "Pokey Thornmantle", "Sanguine Champion", "Brann Bronzebeard",
        "Titus Rivendare", "Goldrinn, the Great Wolf", "Monstrous Macaw", "Rylak Metalhead",
        "Stalwart Kodo", "Eternal Summoner", "Kalecgos, Arcane Aspect"}) {
    records.push_back(test::card(n));
  }
  auto cards = CardKnowledge::from_json(records);
  ComboAdvice advice(cards, f.combos, f.pairs);

  // Smuggler, Pokey and Brann out, the Champion in the shop: one piece short, and it is there.
  auto notes = advice.get_combo_notes({"Gem Smuggler", "Pokey Thornmantle", "Brann Bronzebeard"},
                                      {"Sanguine Champion"}, {"Quilboar", "Beast"});
  EXPECT_NE(std::find(notes.begin(), notes.end(),
                      "[COMBO 1-piece] Gem Smuggler Quilboar - need: Sanguine Champion (IN SHOP)"),
            notes.end());
  // The same board in a lobby without Quilboar gets no Quilboar combo.
  for (const auto& c : advice.detect_combos({"Gem Smuggler", "Pokey Thornmantle"}, {},
                                            {"Beast", "Mech", "Murloc", "Naga", "Undead"})) {
    EXPECT_NE(c.name, "Gem Smuggler Quilboar");
  }
  // Titus beside Goldrinn: the deathrattle doubling pair is complete and ranked first.
  auto pairs = advice.detect_combo_pairs({"Titus Rivendare", "Goldrinn, the Great Wolf"}, {});
  ASSERT_FALSE(pairs.empty());
  EXPECT_EQ(pairs[0].level, "ACTIVE");
  EXPECT_EQ(pairs[0].cards,
            (std::vector<std::string>{"Titus Rivendare", "Goldrinn, the Great Wolf"}));
  // Macaw and Goldrinn: a positioning pair, so the advice says where to put them.
  auto lines = advice.get_combo_pairs_advice({"Monstrous Macaw", "Goldrinn, the Great Wolf"}, {});
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("[*ACTIVE*] Monstrous Macaw + Goldrinn, the Great Wolf", 0), 0u);
  EXPECT_EQ(lines[1].rfind("    POSITION: ", 0), 0u);
}

TEST(RealTimewarpData, RecordsMatchTheCardFileAndFavourRealComps) {
  std::ifstream in(data_dir() / "timewarped_db.json", std::ios::binary);
  auto db = nlohmann::ordered_json::parse(in, nullptr, false);
  ASSERT_TRUE(db.is_object());
  ASSERT_FALSE(db.empty());
  std::map<std::string, json> cards;
  for (const auto& r : data_file("bg_card_data.json")) cards[r["name"].get<std::string>()] = r;
  for (const auto& [name, rec] : db.items()) {
    ASSERT_TRUE(rec.is_object()) << name;
    int type = rec.value("card_type", 0);
    EXPECT_TRUE(type == 4 || type == 5 || type == 42) << name;
    EXPECT_TRUE(rec["atk"].is_number_integer() && rec["health"].is_number_integer()) << name;
    EXPECT_FALSE(rec.value("text", "").empty()) << name;
    EXPECT_LE(rec.value("text", "").size(), 90u) << name;
    expect_known_comps(json::parse(rec.dump()), name);
    EXPECT_FALSE(rec["favored_comps"].empty()) << name << " favours nothing, so it is never picked";
    // Picks rank by stats, so stats that drift from the card file rank the card wrongly.
    if (auto it = cards.find(name); it != cards.end() && type == 4) {
      EXPECT_EQ(rec["atk"].get<int>(), it->second["atk"].get<int>()) << name;
      EXPECT_EQ(rec["health"].get<int>(), it->second["health"].get<int>()) << name;
    }
  }
}

TEST(RealTimewarpData, PicksForTribeCompsAreThatTribesCards) {
  auto tw = TimewarpAdvice::load(data_folders());
  auto murlocs = tw.get_timewarped_picks_for_comp("Murloc Scaling", 4, 3);
  ASSERT_EQ(murlocs.size(), 3u);
  std::set<std::string> names;
  for (const auto& p : murlocs) names.insert(p.name);
  EXPECT_TRUE(names.contains("Murloc Warleader"));
  auto mechs = tw.get_timewarped_picks_for_comp("Mech Synergy", 4, 1);
  ASSERT_EQ(mechs.size(), 1u);
  EXPECT_EQ(mechs[0].name, "Foe Reaper 4000");
}

}  // namespace
}  // namespace synergy_engine
