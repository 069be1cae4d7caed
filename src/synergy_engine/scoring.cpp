// Scoring every composition against the board, and the shop-availability tests.
#include "synergy_engine/scoring.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "common/json_read.h"
#include "synergy_engine/compiled_cards.h"

namespace synergy_engine {

namespace {

using json = nlohmann::json;

enum class Where { kBoard, kShop };
struct NamedBonus {
  const char* card;
  Where where;
  double bonus;
};

// The cards that carry each composition, and what having them is worth.
const std::map<std::string, std::vector<NamedBonus>>& named_bonuses() {
  using W = Where;
  static const std::map<std::string, std::vector<NamedBonus>> table = {
      {"Trigger Abuse",
       {{"Rylak Metalhead", W::kBoard, 45},
        {"Titus Rivendare", W::kBoard, 35},
        {"Titus Rivendare", W::kShop, 18},
        {"Drakkari Enchanter", W::kBoard, 18},
        {"Monstrous Macaw", W::kBoard, 20}}},
      {"Battlecry Scaling",
       {{"Brann Bronzebeard", W::kBoard, 40},
        {"Murkeye", W::kBoard, 35},
        {"Young Murk-Eye", W::kBoard, 30}}},
      {"Deathrattle Scaling",
       {{"Goldrinn, the Great Wolf", W::kBoard, 45},
        {"Macaw", W::kBoard, 25},
        {"Monstrous Macaw", W::kBoard, 25},
        {"Titus Rivendare", W::kBoard, 35}}},
      {"Quilboar Gems",
       {{"Pokey Thornmantle", W::kBoard, 45},
        {"Charlga", W::kBoard, 35},
        {"Gem Smuggler", W::kShop, 20}}},
      {"Elemental Scaling",
       {{"Kalecgos, Arcane Aspect", W::kBoard, 50},
        {"Wildfire Elemental", W::kBoard, 35},
        {"Technical Element", W::kBoard, 30},
        {"Tavern Tempest", W::kShop, 20}}},
      {"Dragon Scaling",
       {{"Kalecgos, Arcane Aspect", W::kBoard, 45},
        {"Nightbane, Ignited", W::kBoard, 35},
        {"Tarecgosa", W::kBoard, 30},
        {"Ignition Specialist", W::kBoard, 25}}},
      {"Naga Scaling",
       {{"Tidemistress Athissa", W::kBoard, 50},
        {"Ruthless Queensguard", W::kBoard, 35},
        {"Shoalfin Mystic", W::kBoard, 25},
        {"Deep-Sea Angler", W::kShop, 18}}},
      {"Mech Synergy",
       {{"Deflect-o-Bot", W::kBoard, 40},
        {"Auto Assembler", W::kBoard, 30},
        {"Transport Reactor", W::kBoard, 35},
        {"Charging Czarina", W::kBoard, 25}}},
      {"Demon Synergy",
       {{"Tichondrius", W::kBoard, 50},
        {"Void Pup Trainer", W::kBoard, 35},
        {"Famished Felbat", W::kBoard, 30}}},
      {"Murloc Scaling",
       {{"King Bagurgle", W::kBoard, 50},
        {"Mama Mrrglton", W::kBoard, 30},
        {"Papa Mrrglton", W::kBoard, 30},
        {"Futurefin", W::kBoard, 35},
        {"Deepwater Chieftain", W::kShop, 18},
        {"Choral Mrrrglr", W::kBoard, 40}}},
      {"Pirate Scaling",
       {{"Ship Master Eudora", W::kBoard, 50},
        {"Captain Sanders", W::kBoard, 40},
        {"Sky Admiral Rogers", W::kBoard, 30},
        {"Brazen Buccaneer", W::kBoard, 25},
        {"Proud Privateer", W::kBoard, 35}}},
      {"Beast Scaling",
       {{"Goldrinn, the Great Wolf", W::kBoard, 55},
        {"Monstrous Macaw", W::kBoard, 35},
        {"Rylak Metalhead", W::kBoard, 30},
        {"Stalwart Kodo", W::kBoard, 40},
        {"Spiked Savior", W::kBoard, 25}}},
      {"Undead Scaling",
       {{"Eternal Summoner", W::kBoard, 50},
        {"Sinrunner Blanchy", W::kBoard, 35},
        {"Catacomb Crasher", W::kBoard, 35},
        {"Stitched Salvager", W::kBoard, 40},
        {"Forsaken Weaver", W::kBoard, 30},
        {"Eternal Knight", W::kBoard, 35}}},
      {"Back to Back",
       {{"Farseer Nobundo", W::kBoard, 60},
        {"Balinda Stonehearth", W::kBoard, 55},
        {"Maelstrom Emergent", W::kBoard, 50},
        {"Felfire Conjurer", W::kBoard, 40},
        {"Ignition Specialist", W::kBoard, 45},
        {"Abyssal Bruiser", W::kBoard, 40},
        {"Timecap'n Hooktail", W::kBoard, 35},
        {"Cataclysmic Harbinger", W::kBoard, 45}}},
  };
  return table;
}

}  // namespace

void _scoring_table_cards(std::set<std::string>& out) {
  for (const auto& [comp, bonuses] : named_bonuses())
    for (const auto& b : bonuses) out.insert(b.card);
}

namespace {

bool contains(const std::vector<std::string>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

ScoringState ScoringState::from_json(const json& state) {
  if (!state.is_object() || !state.contains("board")) {
    throw ScoringStateError("scoring state has no 'board'");
  }
  if (!state.contains("shop")) throw ScoringStateError("scoring state has no 'shop'");
  ScoringState s;
  s.board = card_names(state["board"]);
  s.shop = card_names(state["shop"]);
  if (auto it = state.find("hand"); it != state.end()) s.hand = card_names(*it);
  auto number = [&](const char* key) -> std::optional<double> {
    auto it = state.find(key);
    if (it == state.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
  };
  if (auto it = state.find("tier"); it != state.end() && it->is_number_integer()) {
    s.tier = it->get<long long>();
  }
  s.gold = number("gold");
  s.max_gold = number("max_gold");
  s.mode = common::json_text(state, "mode", "solo");
  s.active_tribes = common::json_texts(state, "active_tribes");
  s.hero = common::json_text(state, "hero", "");
  s.health = number("health").value_or(30.0);
  return s;
}

std::vector<std::string> card_names(const json& list) {
  std::vector<std::string> out;
  if (!list.is_array()) return out;
  for (const auto& v : list) {
    if (v.is_string()) {
      out.push_back(v.get<std::string>());
    } else if (v.is_object() && v.contains("name") && v["name"].is_string()) {
      out.push_back(v["name"].get<std::string>());
    }
  }
  return out;
}

nlohmann::ordered_json CompScoreRow::to_json() const {
  nlohmann::ordered_json sub = nullptr;
  if (subcomp) {
    sub = {{"name", subcomp->name},
           {"key_cards", subcomp->key_cards},
           {"plan", subcomp->plan},
           {"difficulty", subcomp->difficulty}};
  }
  return {{"name", name},
          {"score", score},
          {"plan", plan},
          {"difficulty", difficulty},
          {"subcomp", sub},
          {"tribes_required", tribes_required},
          {"filtered_by_tribes", filtered_by_tribes}};
}

bool is_duos_card(const std::string& card_name) {
  return DUOS_TEAMMATE_CARDS().contains(card_name);
}

Density calculate_density(const Engine& e, const std::vector<std::string>& board,
                          const std::string& mode) {
  Density d;
  for (const auto& name : board) {
    auto tags = e.cards.CARD_TAGS.find(name);
    if (tags == e.cards.CARD_TAGS.end()) continue;
    if (mode == "solo" && is_duos_card(name)) continue;
    auto p = e.cards.CARD_PRIORITY.find(name);
    double weight = (p == e.cards.CARD_PRIORITY.end() ? 50 : p->second) / 50.0;
    for (const auto& t : tags->second) d[t] += weight;
  }
  return d;
}

bool is_comp_playable(const Composition& comp, const std::vector<std::string>& active_tribes) {
  if (active_tribes.empty() || comp.tribes_required.empty()) return true;
  return std::all_of(comp.tribes_required.begin(), comp.tribes_required.end(),
                     [&](const std::string& t) { return contains(active_tribes, t); });
}

std::optional<SubcompVariant> get_subcomp_variant(const std::vector<std::string>& board,
                                                  const std::string& best_comp_name) {
  auto it = SUBCOMP_VARIANTS().find(best_comp_name);
  if (it == SUBCOMP_VARIANTS().end()) return std::nullopt;
  const SubcompVariant* best = nullptr;
  int best_count = 0;
  for (const auto& v : it->second) {
    int count = 0;
    for (const auto& card : v.key_cards) count += contains(board, card) ? 1 : 0;
    if (count > best_count) {
      best = &v;
      best_count = count;
    }
  }
  if (!best) return std::nullopt;
  return *best;
}

namespace {

// The composition score with the hero's favoured compositions already looked up.
double score_with_favored(const Engine& e, const Composition& comp, const Density& density,
                          const ScoringState& state, const std::vector<std::string>& favored) {
  const std::vector<std::string>& board = state.board;
  const std::vector<std::string>& shop = state.shop;
  const std::string& hero = state.hero;
  double score = 0;
  for (const auto& [tag, weight] : comp.requirements) {
    auto it = density.find(tag);
    if (it != density.end()) score += it->second * weight;
  }
  if (contains(favored, comp.name) || contains(favored, "Any")) score += 30;
  if (auto it = named_bonuses().find(comp.name); it != named_bonuses().end()) {
    for (const auto& b : it->second) {
      if (contains(b.where == Where::kBoard ? board : shop, b.card)) score += b.bonus;
    }
  }
  const double health = state.health;
  if (comp.name == "Elemental Scaling" && hero == "Chenvaala") score += 25;
  if (comp.name == "Demon Synergy" && health <= 20) score += 15;
  if (comp.name == "Scam / Utility" && health <= 15) score += 25;
  if (comp.name == "Back to Back") {
    for (const auto& name : shop) {
      auto rec = e.cards.card_db.find(name);
      if (rec == e.cards.card_db.end()) continue;
      auto race = rec->second.find("race");
      if (race != rec->second.end() && race->is_string() && race->get<std::string>() == "NEUTRAL") {
        score += 10;
      }
    }
  }
  return std::max(0.0, score);
}

std::vector<std::string> favored_of(const Engine& e, const std::string& hero) {
  std::vector<std::string> out;
  const auto& rec = e.heroes.get_hero_data(hero);
  if (auto it = rec.find("favored_comps"); it != rec.end() && it->is_array()) {
    for (const auto& v : *it) {
      if (v.is_string()) out.push_back(v.get<std::string>());
    }
  }
  return out;
}

}  // namespace

double score_comp(const Engine& e, const Composition& comp, const Density& density,
                  const ScoringState& state) {
  return score_with_favored(e, comp, density, state, favored_of(e, state.hero));
}

std::vector<CompScoreRow> build_comp_scores(const Engine& e, const json& state) {
  return build_comp_scores(e, ScoringState::from_json(state));
}

std::vector<CompScoreRow> build_comp_scores(const Engine& e, const ScoringState& state) {
  const auto& board = state.board;
  const auto& tribes = state.active_tribes;
  Density density = calculate_density(e, board, state.mode);
  const auto favored = favored_of(e, state.hero);
  // Scores first, then the rows in their final order, so sorting moves no strings.
  const auto& library = COMP_LIBRARY();
  std::vector<std::pair<double, size_t>> order;
  order.reserve(library.size());
  for (size_t i = 0; i < library.size(); ++i) {
    const auto& comp = library[i];
    double score =
        is_comp_playable(comp, tribes) ? score_with_favored(e, comp, density, state, favored) : 0.0;
    order.emplace_back(score, i);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<CompScoreRow> rows(order.size());
  for (size_t r = 0; r < order.size(); ++r) {
    const auto& comp = library[order[r].second];
    CompScoreRow& row = rows[r];
    row.name = comp.name;
    row.score = order[r].first;
    row.plan = comp.plan;
    row.difficulty = comp_difficulty(comp.name);
    row.tribes_required = comp.tribes_required;
    if (is_comp_playable(comp, tribes)) {
      row.subcomp = get_subcomp_variant(board, comp.name);
    } else {
      row.filtered_by_tribes = true;
    }
  }
  return rows;
}

bool is_card_available(const Engine& e, const std::string& card_name,
                       const std::vector<std::string>& active_tribes, bool timewarp_active,
                       const std::string& mode) {
  if (mode == "solo" && is_duos_card(card_name)) return false;
  const common::CardRecord* rec = e.cards.record(card_name);
  if (!rec) return true;
  if (timewarp_active && rec->timewarped) return true;
  if (active_tribes.empty()) return true;
  // A race text that is "Neutral", "All" or empty names no single tribe: in every lobby.
  if ((rec->race_tribes & common::kTribeAll) ||
      (rec->race_tribes == 0 && rec->race_other_words.empty()))
    return true;
  for (const auto& tribe : active_tribes) {
    if (rec->race_tribes & common::exact_tribe_bit(tribe)) return true;
  }
  // Pieces of the race text that name no tribe match a lobby word only as written.
  return std::any_of(rec->race_other_words.begin(), rec->race_other_words.end(),
                     [&](const std::string& w) { return contains(active_tribes, w); });
}

}  // namespace synergy_engine
