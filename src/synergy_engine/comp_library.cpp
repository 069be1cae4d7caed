// The composition library's tables and the hero lookups.
#include "synergy_engine/comp_library.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>

#include "common/data_file.h"
#include "common/json_read.h"
#include "common/text.h"
#include "synergy_engine/card_knowledge.h"

namespace synergy_engine {

namespace {
using oj = nlohmann::ordered_json;
}

const std::vector<Composition>& COMP_LIBRARY() {
  static const std::vector<Composition> comps = {
      {"Trigger Abuse",
       {},
       {{"trigger_abuse", 35},
        {"deathrattle", 30},
        {"battlecry", 18},
        {"end_of_turn", 10},
        {"rally", 14}},
       "Loop deathrattle and trigger effects repeatedly."},
      {"Battlecry Scaling",
       {},
       {{"battlecry", 32}, {"scaling", 22}, {"economy", 14}, {"trigger_abuse", 10}},
       "Abuse battlecry multipliers and scale permanently."},
      {"Deathrattle Scaling",
       {},
       {{"deathrattle", 34}, {"trigger_abuse", 24}, {"beast", 14}, {"scaling", 12}},
       "Multiply deathrattle value through repetition."},
      {"Economy Scaling",
       {},
       {{"economy", 32}, {"scaling", 18}, {"battlecry", 12}},
       "Use economy advantage to outscale lobby."},
      {"Quilboar Gems",
       {"Quilboar"},
       {{"blood_gems", 34}, {"scaling", 22}, {"end_of_turn", 12}},
       "Scale blood gems aggressively every turn."},
      {"Elemental Scaling",
       {"Elemental"},
       {{"elemental_synergy", 36}, {"elemental", 20}, {"scaling", 16}, {"economy", 10}},
       "Chain elemental plays for compounding stat and cost advantages."},
      {"Dragon Scaling",
       {"Dragon"},
       {{"dragon_synergy", 36}, {"dragon", 22}, {"scaling", 16}},
       "Buff dragon tribe for massive late-game stat leads."},
      {"Naga Scaling",
       {"Naga"},
       {{"naga_synergy", 36}, {"naga", 22}, {"scaling", 16}, {"rally", 12}},
       "Use spell-chain effects to permanently buff Naga units."},
      {"Mech Synergy",
       {"Mech"},
       {{"mech_synergy", 34}, {"mech", 22}, {"divine_shield", 18}, {"scaling", 12}, {"rally", 10}},
       "Recycle divine shields and mech buffs to outlast stat boards."},
      {"Demon Synergy",
       {"Demon"},
       {{"demon_synergy", 34}, {"demon", 22}, {"scaling", 16}},
       "Trade health for stats and snowball demon buffs."},
      {"Scam / Utility",
       {},
       {{"scam", 35}, {"divine_shield", 20}, {"taunt", 12}, {"cleave", 10}},
       "Use utility pieces to beat larger stat boards."},
      {"Murloc Scaling",
       {"Murloc"},
       {{"murloc_synergy", 36}, {"murloc", 22}, {"scaling", 16}, {"economy", 10}, {"rally", 14}},
       "Stack murloc buffs and flood the board with scaled units."},
      {"Pirate Scaling",
       {"Pirate"},
       {{"pirate_synergy", 36}, {"pirate", 22}, {"scaling", 14}, {"rally", 16}},
       "Build massive attack stats through pirate buff chains."},
      {"Beast Scaling",
       {"Beast"},
       {{"beast_synergy", 34}, {"beast", 20}, {"deathrattle", 16}, {"scaling", 14}, {"rally", 16}},
       "Multiply beast deathrattles and Goldrinn triggers for massive stats."},
      {"Undead Scaling",
       {"Undead"},
       {{"undead_synergy", 36},
        {"undead", 20},
        {"scaling", 16},
        {"deathrattle", 12},
        {"rally", 12}},
       "Flood board with reborn undead and stack permanent buffs."},
      {"Back to Back",
       {},
       {{"tavern_spell", 30}, {"spell_synergy", 20}, {"scaling", 15}, {"economy", 10}},
       "Loop a powerful Tavern spell repeatedly to compound stats every turn."},
  };
  return comps;
}

const Composition* find_comp(const std::string& name) {
  for (const auto& c : COMP_LIBRARY()) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

const std::map<std::string, std::string>& COMP_DIFFICULTY() {
  static const std::map<std::string, std::string> table = {
      {"Back to Back", "Medium"},      {"Demon Synergy", "Medium"},
      {"Undead Scaling", "Medium"},    {"Pirate Scaling", "Hard"},
      {"Naga Scaling", "Medium"},      {"Elemental Scaling", "Medium"},
      {"Quilboar Gems", "Medium"},     {"Dragon Scaling", "Medium"},
      {"Mech Synergy", "Easy"},        {"Beast Scaling", "Easy"},
      {"Murloc Scaling", "Easy"},      {"Trigger Abuse", "Medium"},
      {"Battlecry Scaling", "Medium"}, {"Deathrattle Scaling", "Medium"},
      {"Economy Scaling", "Easy"},     {"Scam / Utility", "Easy"},
  };
  return table;
}

std::string comp_difficulty(const std::string& name) {
  auto it = COMP_DIFFICULTY().find(name);
  return it == COMP_DIFFICULTY().end() ? "Medium" : it->second;
}

const std::map<std::string, std::vector<SubcompVariant>>& SUBCOMP_VARIANTS() {
  static const std::map<std::string, std::vector<SubcompVariant>> table = {
      {"Quilboar Gems",
       {{"Quilboar - Smuggler",
         {"Gem Smuggler", "Pokey Thornmantle", "Sanguine Champion"},
         "Play Blood Gems during combat via Smuggler.",
         "Medium"},
        {"Quilboar - Darkgaze",
         {"Darkgaze Elder", "Hog Watcher", "Geomagus Roogug"},
         "Spend gold to cast Blood Gems - Darkgaze scales aggressively.",
         "Medium"},
        {"Quilboar - Combat Scaling",
         {"Earthsong Shaman", "Bristlebach", "Redtusk Thornraiser"},
         "Unleash high-attack Blood Gems during combat.",
         "Medium"}}},
      {"Naga Scaling",
       {{"Nagas - Groundbreaker",
         {"Groundbreaker", "Tidemistress Athissa", "Ruthless Queensguard"},
         "Cast spells to stack Groundbreaker's permanent buffs.",
         "Medium"},
        {"Nagas - Combat Scaling",
         {"Tidemistress Athissa", "Shoalfin Mystic", "Ring Bearer"},
         "Scale Naga stats during combat through spell triggers.",
         "Easy"},
        {"Nagas - Deep Blue",
         {"Deep Blue Crooner", "Abyssal Bruiser", "Seafloor Recruiter"},
         "Scale Naga Spellcraft to compound buff values.",
         "Easy"}}},
      {"Undead Scaling",
       {{"Undead - Attack Scaling",
         {"Rot Hide Gnoll", "Nerubian Deathswarmer", "Sinrunner Blanchy", "Eternal Knight"},
         "Summon high-attack Undead and stack permanently.",
         "Medium"},
        {"Undead - Overflow",
         {"Catacomb Crasher", "Eternal Summoner", "Harmless Bonehead"},
         "Keep board full - overflow summons to scale Catacomb Crasher.",
         "Easy"}}},
      {"Beast Scaling",
       {{"Beasts - Leviathan",
         {"Lurking Leviathan", "Banana Slamma", "Spiked Savior"},
         "Build huge attack via Leviathan's summon buffs.",
         "Easy"},
        {"Beasts - Summons",
         {"Goldrinn, the Great Wolf", "Monstrous Macaw", "Rylak Metalhead"},
         "Scale summoned beasts via Goldrinn deathrattle chains.",
         "Easy"},
        {"Beasts - RDU",
         {"Wyvern Outrider", "Trigore the Lasher", "Hardy Orca"},
         "Cycle beasts that gain stats when they take damage.",
         "Easy"}}},
      {"Murloc Scaling",
       {{"Murlocs - Venom Scam",
         {"Deadly Spore", "Bile Spitter", "Mantid King"},
         "Buy Venomous scam cards to secure placements.",
         "Easy"},
        {"Murlocs - APM",
         {"Futurefin", "Choral Mrrrglr", "Primitive Painter"},
         "Cycle cards to continuously scale Murloc stats.",
         "Hard"},
        {"Murlocs - Hand Stack",
         {"Choral Mrrrglr", "Scourfin", "Very Hungry Winterfinner", "Flighty Scout",
          "Bottom Feeder"},
         "Stockpile and buff minions in hand, summon at start of combat for massive board.",
         "Hard"}}},
      {"Dragon Scaling",
       {{"Dragons - Spells",
         {"Felfire Conjurer", "Ignition Specialist", "Nightbane, Ignited"},
         "Cast Tavern spells to permanently scale Dragon stats.",
         "Medium"},
        {"Dragons - Shiny Ring",
         {"Tarecgosa", "Roaring Recruiter", "Prized Promo-Drake"},
         "Attack many times with buffed Dragons - Tarecgosa keeps stats.",
         "Easy"},
        {"Dragons - Battlecries",
         {"Brann Bronzebeard", "Kalecgos, Arcane Aspect", "Draconic Warden"},
         "Cycle Battlecries to scale all Dragons via Kalecgos.",
         "Medium"}}},
      {"Demon Synergy",
       {{"Demons - Shop Buff",
         {"Tichondrius", "Void Pup Trainer", "Flaming Enforcer"},
         "Consume Tavern minions to scale Demon stats aggressively.",
         "Medium"}}},
      {"Mech Synergy",
       {{"Mechs - Automaton",
         {"Ancestral Automaton", "Auto Assembler", "Transport Reactor"},
         "Stack Automaton deaths to build a massive single Mech.",
         "Easy"}}},
      {"Pirate Scaling",
       {{"Pirates - Bounty APM",
         {"Bigwig Bandit", "Ship Jumper", "Sky Admiral Rogers", "Proud Privateer"},
         "Chain Bounty completions to generate gold and stats.",
         "Hard"}}},
      {"Elemental Scaling",
       {{"Elementals - Shop Buff/Spells",
         {"Kalecgos, Arcane Aspect", "Wildfire Elemental", "Felfire Conjurer"},
         "Buff Elementals in shop with spells then scale in combat.",
         "Medium"}}},
      {"Back to Back",
       {{"Back to Back",
         {"Farseer Nobundo", "Balinda Stonehearth", "Maelstrom Emergent"},
         "Loop a Tavern spell repeatedly - Farseer copies it each cast.",
         "Medium"}}},
  };
  return table;
}

const std::set<std::string>& CRITICAL_SUPPORT_CARDS() {
  static const std::set<std::string> cards = {"Brann Bronzebeard", "Drakkari Enchanter",
                                              "Monstrous Macaw", "Tidemistress Athissa",
                                              "Titus Rivendare"};
  return cards;
}

const std::map<std::string, std::set<std::string>>& CRITICAL_SUPPORT_BY_COMP() {
  static const std::map<std::string, std::set<std::string>> table = {
      {"Beast Scaling", {"Goldrinn, the Great Wolf", "Stalwart Kodo"}},
      {"Pirate Scaling", {"Cap'n Hoggarr", "Captain Sanders", "Ship Master Eudora"}},
      {"Murloc Scaling", {"Choral Mrrrglr", "King Bagurgle", "Mama Mrrglton", "Papa Mrrglton"}},
      {"Quilboar Gems",
       {"Charlga", "Earthsong Shaman", "Gem Smuggler", "Pokey Thornmantle", "Sanguine Champion"}},
      {"Dragon Scaling", {"Fire-forged Evoker", "Kalecgos, Arcane Aspect"}},
      {"Undead Scaling",
       {"Catacomb Crasher", "Eternal Summoner", "Sinrunner Blanchy", "Stitched Salvager"}},
      {"Elemental Scaling", {"Ultraviolet Ascendant", "Wildfire Elemental"}},
      {"Naga Scaling", {"Balinda Stonehearth", "Maelstrom Emergent", "Tidemistress Athissa"}},
      {"Mech Synergy", {"Junk Jouster", "Polarizing Beatboxer", "Transport Reactor"}},
      {"Demon Synergy", {"Famished Felbat", "Tichondrius"}},
      {"Battlecry Scaling", {"Brann Bronzebeard", "Shudderwock"}},
      {"Deathrattle Scaling", {"Eternal Summoner", "Titus Rivendare"}},
      {"Back to Back",
       {"Balinda Stonehearth", "Cataclysmic Harbinger", "Farseer Nobundo", "Maelstrom Emergent"}},
      {"Trigger Abuse",
       {"Drakkari Enchanter", "Monstrous Macaw", "Rylak Metalhead", "Titus Rivendare"}},
  };
  return table;
}

const std::set<std::string>& DUOS_TEAMMATE_CARDS() {
  static const std::set<std::string> cards = {
      "Bottom Feeder",        "Doting Dracthyr",    "Faceless One",
      "Gathering Stormer",    "Glorious Gloopling", "Grave Narrator",
      "Loyal Mobster",        "Mishmash",           "Sandy",
      "Sklibb, Demon Hunter", "Support System"};
  return cards;
}

const std::vector<std::string>& all_tribes() {
  static const std::vector<std::string> tribes = {"Beast",    "Demon",  "Dragon", "Elemental",
                                                  "Mech",     "Murloc", "Naga",   "Pirate",
                                                  "Quilboar", "Undead"};
  return tribes;
}

namespace {

const oj& not_found_record() {
  static const oj rec =
      oj{{"power_type", "unknown"},
         {"cost", 0},
         {"armor", 0},
         {"hp_text", ""},
         {"favored_comps", oj::array()},
         {"sequencing_note", "No hero data available. Play standard turn sequence."}};
  return rec;
}

// Lowered, with everything but a-z and 0-9 removed.
std::string normalise(const std::string& s) {
  std::string out;
  for (char c : s) {
    char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if ((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9')) out += l;
  }
  return out;
}

}  // namespace

HeroKnowledge HeroKnowledge::built_in() {
  HeroKnowledge h;
  h.HERO_DB = oj::object();
  h.HERO_DB["Chenvaala"] = {
      {"power_type", "passive"},
      {"cost", 0},
      {"armor", 15},
      {"hp_text", "After you play 3 Elementals, reduce the Cost of upgrading the Tavern by (3)."},
      {"favored_comps", {"Elemental Scaling"}},
      {"sequencing_note",
       "Play Elementals before rolling - each one reduces Tavern upgrade cost by 3."}};
  h.HERO_DB["Dinotamer Brann"] = {
      {"power_type", "on_buy"},
      {"cost", 0},
      {"armor", 18},
      {"hp_text", "After you buy 4 Battlecry minions, get a Brann Bronzebeard."},
      {"favored_comps", {"Battlecry Scaling"}},
      {"sequencing_note",
       "Buy 4 Battlecry minions to get a free Brann. Prioritize battlecry units."}};
  h.HERO_DB["Patchwerk"] = {
      {"power_type", "start_of_game"},
      {"cost", 0},
      {"armor", 0},
      {"hp_text", "Start the game with 30 extra Health."},
      {"favored_comps", {"Any"}},
      {"sequencing_note",
       "Start with 60 Health. No Hero Power. Pure stat advantage - play greedy."}};
  return h;
}

HeroKnowledge HeroKnowledge::from_json(const oj& heroes) {
  if (!heroes.is_object())
    throw std::runtime_error("hero_db_full.json: the top level is not an object");
  HeroKnowledge h;
  h.HERO_DB = heroes;
  return h;
}

HeroKnowledge HeroKnowledge::load(const common::Folders& folders) {
  std::string problem;
  auto doc = common::load_shared_data_file<oj>(
      folders, "hero_db_full.json", common::JsonShape::kObject,
      "the composition engine cannot start without its hero table", &problem);
  if (!doc) {
    if (!_find_data_file(folders, "hero_db_full.json")) return built_in();
    throw std::runtime_error("hero_db_full.json: " + problem);
  }
  common::check_data_entries(*doc, "hero_db_full.json", common::JsonKind::kObject,
                             "those heroes are treated as unknown");
  return from_json(*doc);
}

const oj& HeroKnowledge::get_hero_data(const std::string& hero_name) const {
  if (auto it = HERO_DB.find(hero_name); it != HERO_DB.end() && !it->empty()) return *it;
  std::string q = normalise(hero_name);
  if (q.empty()) return not_found_record();
  for (const auto& [key, rec] : HERO_DB.items()) {
    std::string k = normalise(key);
    if (k.find(q) != std::string::npos || q.find(k) != std::string::npos ||
        (q.size() >= 4 && k.find(q.substr(0, 4)) != std::string::npos)) {
      return rec;
    }
  }
  return not_found_record();
}

bool HeroKnowledge::hero_favors_comp(const std::string& hero_name, const std::string& comp) const {
  auto favored = common::json_texts(get_hero_data(hero_name), "favored_comps");
  return std::find(favored.begin(), favored.end(), comp) != favored.end() ||
         std::find(favored.begin(), favored.end(), "Any") != favored.end();
}

int HeroKnowledge::get_hero_starting_health(const std::string& hero_name) const {
  if (common::to_lower_ascii(hero_name).find("patchwerk") != std::string::npos) return 60;
  const auto& rec = get_hero_data(hero_name);
  auto armor = rec.find("armor");
  int a = (armor != rec.end() && armor->is_number_integer()) ? armor->get<int>() : 0;
  return 30 + a;
}

std::map<std::string, int> HeroKnowledge::get_hero_pressure_threshold(
    const std::string& hero_name) const {
  int start = get_hero_starting_health(hero_name);
  if (start >= 45) return {{"CRITICAL", 10}, {"HIGH", 20}, {"MEDIUM", 30}};
  if (start >= 40) return {{"CRITICAL", 8}, {"HIGH", 16}, {"MEDIUM", 25}};
  return {{"CRITICAL", 8}, {"HIGH", 15}, {"MEDIUM", 24}};
}

std::vector<std::string>& HeroKnowledge::apply_hero_sequencing(
    const nlohmann::json& state, std::vector<std::string>& plan) const {
  auto hero_it = state.find("hero");
  std::string hero =
      (hero_it != state.end() && hero_it->is_string()) ? hero_it->get<std::string>() : "";
  if (hero.empty() || hero == "Unknown" || hero == "None") return plan;
  const auto& rec = get_hero_data(hero);
  std::string note = common::json_text(rec, "sequencing_note");
  if (note.empty()) return plan;
  auto favored = common::json_texts(rec, "favored_comps");
  auto best_it = state.find("_best_comp_name");
  std::string best =
      (best_it != state.end() && best_it->is_string()) ? best_it->get<std::string>() : "";
  std::string power = common::json_text(rec, "power_type");
  bool relevant =
      favored.empty() || std::find(favored.begin(), favored.end(), "Any") != favored.end() ||
      (!best.empty() && std::find(favored.begin(), favored.end(), best) != favored.end()) ||
      power == "activated" || power == "start_of_combat";
  if (relevant && std::find(plan.begin(), plan.end(), note) == plan.end()) {
    plan.insert(plan.begin(), "[Hero - " + hero + "] " + note);
  }
  return plan;
}

}  // namespace synergy_engine
