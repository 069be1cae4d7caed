// The quick analyses: board value, scaling, discover pick, pairs, threat notes, venomous advice,
// attack order, sell and buy advice, Demon Fodder lines, the position split, and all of them
// together for one state.
#include "combat_engine/analysis.h"

#include <algorithm>
#include <set>

#include "combat_engine/simulator.h"
#include "common/console.h"
#include "common/json_read.h"
#include "synergy_engine/comp_library.h"
#include "synergy_engine/protection.h"

namespace combat_engine {

namespace {

using json = nlohmann::json;

template <typename T>
const T* lookup(const std::vector<std::pair<const char*, T>>& table, const std::string& name) {
  for (const auto& [n, v] : table) {
    if (name == n) return &v;
  }
  return nullptr;
}

bool listed(const std::vector<const char*>& table, const std::string& name) {
  return std::any_of(table.begin(), table.end(), [&](const char* c) { return name == c; });
}

// The names of a list of names or unit records; the first element decides which it is.
std::vector<std::string> board_names(const json& board) {
  std::vector<std::string> out;
  if (!board.is_array() || board.empty()) return out;
  const bool records = board[0].is_object();
  for (const auto& e : board) {
    if (records) {
      out.push_back(common::json_text(e, "name"));
    } else if (e.is_string()) {
      out.push_back(e.get<std::string>());
    }
  }
  return out;
}

// A state member holding names or records, element by element.
std::vector<std::string> member_names(const json& state, const char* key) {
  std::vector<std::string> out;
  if (!state.is_object() || !state.contains(key) || !state[key].is_array()) return out;
  for (const auto& e : state[key]) {
    if (e.is_string()) {
      out.push_back(e.get<std::string>());
    } else if (e.is_object()) {
      out.push_back(common::json_text(e, "name"));
    }
  }
  return out;
}

bool is_venomous_threat(const CombatKnowledge& k, const std::string& name) {
  const json* rec = k.card_record(name);
  return (rec && common::json_flag(*rec, "venomous")) || listed(scam_cards(), name);
}

bool record_flag(const CombatKnowledge& k, const std::string& name, const char* flag) {
  const json* rec = k.card_record(name);
  return rec && common::json_flag(*rec, flag);
}

}  // namespace

const std::vector<std::pair<const char*, int>>& scaling_points() {
  static const std::vector<std::pair<const char*, int>> t = {
      {"Gem Smuggler", 15},
      {"Kalecgos, Arcane Aspect", 50},
      {"Pokey Thornmantle", 40},
      {"Transport Reactor", 30},
      {"Charlga", 30},
      {"Eternal Summoner", 30},
      {"Tidemistress Athissa", 35},
      {"Ship Master Eudora", 45},
      {"Tichondrius", 35},
      {"Stalwart Kodo", 80},
      {"King Bagurgle", 40},
      {"Wrath Weaver", 30},
      {"Goldrinn, the Great Wolf", 50},
      {"Famished Felbat", 45},
      {"Drakkari Enchanter", 30},
      {"Woodland Defiler", 35},
      {"Brann Bronzebeard", 25},
      {"Laboratory Assistant", 20},
  };
  return t;
}

const std::vector<std::pair<const char*, int>>& discover_priority() {
  static const std::vector<std::pair<const char*, int>> t = {
      {"Titus Rivendare", 95},
      {"Gem Smuggler", 72},
      {"Brann Bronzebeard", 95},
      {"Auto Assembler", 70},
      {"Kalecgos, Arcane Aspect", 90},
      {"Futurefin", 80},
      {"Tidemistress Athissa", 88},
      {"Mama Mrrglton", 68},
      {"Stalwart Kodo", 95},
      {"Papa Mrrglton", 68},
      {"King Bagurgle", 85},
      {"Pokey Thornmantle", 75},
      {"Goldrinn, the Great Wolf", 88},
      {"Charlga", 70},
      {"Ship Master Eudora", 88},
      {"Famished Felbat", 76},
      {"Monstrous Macaw", 84},
      {"Wrath Weaver", 55},
      {"Drakkari Enchanter", 82},
      {"Soul Rewinder", 65},
      {"Eternal Summoner", 82},
      {"Tichondrius", 80},
      {"Transport Reactor", 78},
      {"Captain Sanders", 90},
      {"Deflect-o-Bot", 75},
      {"Champion of Sargeras", 92},
      {"Ruthless Queensguard", 78},
      {"Highkeeper Ra", 88},
      {"Nightbane, Ignited", 76},
      {"Obsidian Ravager", 85},
      {"Tarecgosa", 74},
      {"Polarizing Beatboxer", 82},
      {"Void Pup Trainer", 78},
      {"Sanguine Champion", 88},
      {"Sinrunner Blanchy", 74},
      {"Sea Witch Zar'jira", 85},
      {"Catacomb Crasher", 72},
      {"Stitched Salvager", 83},
      {"The Last One Standing", 90},
      {"Stone Age Slab", 88},
  };
  return t;
}

const std::vector<std::pair<const char*, const char*>>& buy_priority() {
  static const std::vector<std::pair<const char*, const char*>> t = {
      {"Trigger Abuse", "Titus Rivendare"},     {"Battlecry Scaling", "Brann Bronzebeard"},
      {"Murloc Scaling", "King Bagurgle"},      {"Dragon Scaling", "Kalecgos, Arcane Aspect"},
      {"Naga Scaling", "Tidemistress Athissa"}, {"Beast Scaling", "Goldrinn, the Great Wolf"},
      {"Undead Scaling", "Eternal Summoner"},   {"Pirate Scaling", "Ship Master Eudora"},
      {"Mech Synergy", "Transport Reactor"},    {"Demon Synergy", "Tichondrius"},
      {"Quilboar Gems", "Pokey Thornmantle"},   {"Elemental Scaling", "Kalecgos, Arcane Aspect"},
  };
  return t;
}

const std::vector<const char*>& back_row_cards() {
  static const std::vector<const char*> t = {"Gem Smuggler",        "Titus Rivendare",
                                             "Brann Bronzebeard",   "Drakkari Enchanter",
                                             "Kangor's Apprentice", "Tidemistress Athissa"};
  return t;
}

const std::vector<const char*>& demon_fodder_generators() {
  static const std::vector<const char*> t = {"Laboratory Assistant", "Woodland Defiler"};
  return t;
}

int board_value(const CombatKnowledge& k, const std::vector<std::string>& board) {
  int total = 0;
  for (const auto& n : board) {
    auto [a, h] = k._get_stats(n);
    total += a + h;
  }
  return total;
}

ojson scaling_forecast(const std::vector<std::string>& board) {
  int points = 0;
  for (const auto& n : board) {
    if (const int* p = lookup(scaling_points(), n)) points += *p;
  }
  const char* projection = points >= 80   ? "EXTREME"
                           : points >= 50 ? "HIGH"
                           : points >= 25 ? "MODERATE"
                                          : "LOW";
  return {{"future_scaling", points}, {"projection", projection}};
}

ojson discover_pick(const std::vector<std::string>& options, const json* /*state*/) {
  if (options.empty()) return {{"pick", nullptr}, {"score", 0}, {"reason", "No options provided"}};
  ojson all = ojson::array();
  int best = -1;
  std::string pick;
  for (const auto& o : options) {
    const int* p = lookup(discover_priority(), o);
    const int points = p ? *p : 40;
    all.push_back({o, points});
    if (points > best) best = points, pick = o;
  }
  return {{"pick", pick},
          {"score", best},
          {"reason", "General power ranking (no board state provided)"},
          {"all", all}};
}

ojson pair_probability(const std::vector<std::string>& board,
                       const std::vector<std::string>* hand) {
  std::vector<std::pair<std::string, int>> counts;  // first-appearance order
  auto count = [&](const std::string& n) {
    for (auto& [name, c] : counts) {
      if (name == n) return void(++c);
    }
    counts.emplace_back(n, 1);
  };
  for (const auto& n : board) count(n);
  if (hand) {
    for (const auto& n : *hand) count(n);
  }
  std::vector<std::string> pairs, triples;
  for (const auto& [n, c] : counts) {
    if (c >= 2) pairs.push_back(n);
    if (c >= 3) triples.push_back(n);
  }
  return {{"pairs", pairs},
          {"active_triples", triples},
          {"triple_likelihood", pairs.empty() ? "LOW" : "IMMINENT"},
          {"alert", pairs.empty() ? ojson(nullptr) : ojson("BUY " + pairs[0] + " for triple!")}};
}

std::vector<std::string> opponent_memory(const CombatKnowledge& k, const json& enemy) {
  std::vector<std::string> notes;
  for (const auto& n : board_names(enemy)) {
    if (is_venomous_threat(k, n)) notes.push_back("Venomous scam: " + n);
    if (record_flag(k, n, "divine_shield")) notes.push_back("Divine shield threat: " + n);
    if (listed(cleave_cards(), n)) notes.push_back("Cleave danger: " + n + " - spread your board");
    if (record_flag(k, n, "reborn")) notes.push_back("Reborn unit: " + n + " - needs 2 kills");
    if (n == "Leeroy the Reckless") {
      notes.push_back("Leeroy revenge DR: kills the unit that killed it - sacrifice a chump");
    }
    if (n == "Stalwart Kodo") {
      notes.push_back("Stalwart Kodo: grants +stats to summoned tokens (3x/combat) - kill early");
    }
    if (n == "Goldrinn, the Great Wolf") {
      notes.push_back("Goldrinn: DR +6/+6 to enemy Beasts for rest of combat - kill late");
    }
  }
  if (notes.empty()) notes.push_back("No major threats detected.");
  return notes;
}

std::string scam_counter(const CombatKnowledge& k, const json& enemy) {
  int n = 0;
  for (const auto& name : board_names(enemy)) n += is_venomous_threat(k, name) ? 1 : 0;
  if (n >= 2) return "TECH IMMEDIATELY - multiple venomous threats";
  if (n == 1) return "PREPARE COUNTERPLAY - single venomous unit";
  return "SAFE - no venomous threats";
}

std::vector<std::string> attack_order(const CombatKnowledge& k,
                                      const std::vector<std::string>& board) {
  std::vector<std::string> out = board;
  std::stable_sort(out.begin(), out.end(), [&](const std::string& a, const std::string& b) {
    return k._get_stats(a).first > k._get_stats(b).first;
  });
  return out;
}

ojson buy_sell_sim(const CombatKnowledge& k, const std::vector<std::string>& board,
                   const json* analysis, const json* state, const synergy_engine::Engine* engine) {
  if (board.empty()) return {{"sell_target", nullptr}, {"buy_priority", nullptr}};
  std::set<std::string> protect = synergy_engine::CRITICAL_SUPPORT_CARDS();
  if (state && engine) {
    try {
      for (const auto& c : synergy_engine::get_critical_set_for_state(*engine, *state, 3)) {
        protect.insert(c);
      }
    } catch (const std::exception& e) {
      // Keep what was gathered before the failure.
      common::console_tagged(
          "combat_engine", std::string("sell advice: the critical set stopped short: ") + e.what());
    }
  }
  std::vector<std::string> pool;
  for (const auto& n : board) {
    if (!protect.contains(n)) pool.push_back(n);
  }
  if (pool.empty()) pool = board;
  std::string sell;
  int lowest = 0;
  for (const auto& n : pool) {
    auto [a, h] = k._get_stats(n);
    if (sell.empty() || a + h < lowest) sell = n, lowest = a + h;
  }
  std::string buy = "Titus Rivendare";
  if (analysis && !analysis->empty() && !analysis->is_null()) {
    std::string comp;
    if (analysis->is_object() && analysis->contains("best_comp")) {
      comp = common::json_text((*analysis)["best_comp"], "name");
    }
    const char* const* card = lookup(buy_priority(), comp);
    buy = card ? *card : "Best available engine";
  }
  std::set<std::string> on_board;
  for (const auto& n : board) {
    if (protect.contains(n)) on_board.insert(n);
  }
  return {{"sell_target", sell},
          {"buy_priority", buy},
          {"protected", std::vector<std::string>(on_board.begin(), on_board.end())}};
}

std::vector<std::string> demon_fodder_advice(const CombatKnowledge& k, const json& state) {
  std::vector<std::string> lines;
  const auto tribes = member_names(state, "active_tribes");
  if (!tribes.empty() && std::find(tribes.begin(), tribes.end(), "Demon") == tribes.end()) {
    return lines;
  }
  const auto board = member_names(state, "board");
  std::vector<std::string> generators;
  bool malchezaar = false, rewinder = false, weaver = false, felbat = false;
  int demons = 0;
  for (const auto& n : board) {
    if (listed(demon_fodder_generators(), n)) generators.push_back(n);
    malchezaar = malchezaar || n == "Malchezaar, Prince of Dance";
    rewinder = rewinder || n == "Soul Rewinder";
    weaver = weaver || n == "Wrath Weaver";
    felbat = felbat || n == "Famished Felbat";
    demons += k.has_tribe(n, "DEMON") ? 1 : 0;
  }
  if (generators.empty() && !malchezaar && !felbat) return lines;
  if (!generators.empty()) {
    std::string joined;
    for (const auto& g : generators) joined += (joined.empty() ? "" : ", ") + g;
    lines.push_back("[Demon Fodder] generators on board: " + joined +
                    " (each adds Fodder to next 3 Refreshes)");
  }
  if (malchezaar) {
    lines.push_back(
        "[Malchezaar] 2 Refreshes/turn cost Health - roll aggressively for Fodder cycle");
  }
  if (felbat) {
    lines.push_back("[Famished Felbat] " + std::to_string(demons) +
                    " Demon(s) on board will each consume a Tavern minion at EoT");
  }
  if (weaver && rewinder) {
    lines.push_back(
        "[Weaver+Rewinder combo] Free unlimited demon scaling - each demon played feeds Weaver "
        "+2/+1; Rewinder negates the HP cost");
  } else if (weaver) {
    lines.push_back(
        "[Wrath Weaver] +2/+1 self per Demon played (costs 1 HP each). Consider Soul Rewinder to "
        "negate HP cost.");
  }
  return lines;
}

ojson solve_position(const CombatKnowledge& k, const json& board) {
  std::vector<std::string> front, middle, back;
  if (board.is_array()) {
    for (const auto& e : board) {
      std::string n = e.is_string() ? e.get<std::string>() : common::json_text(e, "name");
      const CardProfile* p = k.find(n);
      const bool tough = p && (p->table_taunt || p->table_atk >= 7);
      if (tough) {
        front.push_back(n);
      } else if (listed(back_row_cards(), n)) {
        back.push_back(n);
      } else {
        middle.push_back(n);
      }
    }
  }
  return {{"front", front}, {"middle", middle}, {"back", back}};
}

ojson run_combat_analysis(const CombatKnowledge& k, const json& state,
                          const synergy_engine::Engine* engine, Rng& rng) {
  static const json kNone = json::object();
  const json& s = state.is_object() ? state : kNone;
  const auto board = member_names(s, "board");
  const auto hand = member_names(s, "hand");
  const auto options = member_names(s, "discover_options");
  const json enemy = s.contains("enemy_board") ? s["enemy_board"] : json::array();
  const auto enemy_names = board_names(enemy);

  ojson out = ojson::object();
  if (enemy.is_array() && !enemy.empty()) {
    Forecast f = monte_carlo(k, board, enemy_names, 200, &hand, nullptr, rng);
    out["monte_carlo"] = f.to_json();
    out["heatmap"] = combat_heatmap(f);
    out["recommendation"] = recommendation(f);
    out["opponent_memory"] = opponent_memory(k, enemy);
    out["scam_counter"] = scam_counter(k, enemy);
    out["attack_order"] = attack_order(k, board);
    out["enemy_board_value"] = board_value(k, enemy_names);
  } else {
    out["heatmap"] = "NO ENEMY BOARD";
    out["recommendation"] = "Enter enemy board for combat prediction.";
  }
  out["board_value"] = board_value(k, board);
  out["scaling_forecast"] = scaling_forecast(board);
  json records = json::array();
  for (const auto& n : board) records.push_back({{"name", n}});
  out["position_solver"] = solve_position(k, records);
  const json* analysis = s.contains("analysis") ? &s["analysis"] : nullptr;
  out["buy_sell"] = buy_sell_sim(k, board, analysis, &s, engine);
  out["pair_probability"] = pair_probability(board, &hand);
  auto fodder = demon_fodder_advice(k, s);
  if (!fodder.empty()) out["demon_fodder"] = fodder;
  if (!options.empty()) out["discover_pick"] = discover_pick(options, &s);
  return out;
}

}  // namespace combat_engine
