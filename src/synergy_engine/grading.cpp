// Card grading: the audited critical lists, the fallback tables and the fit test.
#include "synergy_engine/grading.h"

#include <algorithm>

#include "common/card_records.h"
#include "common/console.h"
#include "common/data_file.h"
#include "common/data_search.h"
#include "common/json_read.h"
#include "common/text.h"
#include "synergy_engine/comp_library.h"
#include "synergy_engine/compiled_cards.h"

namespace synergy_engine {

namespace {

using Sets = std::map<std::string, std::set<std::string>>;

const std::set<std::string>& audited_removals() {
  static const std::set<std::string> s = {"Charlga", "Shudderwock", "Farseer Nobundo",
                                          "Pokey Thornmantle"};
  return s;
}

const Sets& audited_comp_additions() {
  static const Sets t = {
      {"Beast Scaling", {"Monstrous Macaw", "Rylak Metalhead", "Sinrunner Blanchy"}},
      {"Deathrattle Scaling",
       {"Goldrinn, the Great Wolf", "Monstrous Macaw", "Sanguine Champion", "Ship Master Eudora",
        "Shipwrecked Rascal", "Stitched Salvager"}},
      {"Battlecry Scaling",
       {"Blazing Skyfin", "Captain Sanders", "Gem Smuggler", "Kalecgos, Arcane Aspect",
        "King Bagurgle", "Rylak Metalhead", "Sanguine Champion", "Shipwrecked Rascal"}},
      {"Trigger Abuse", {"Monstrous Macaw", "Rylak Metalhead", "Sanguine Champion"}},
      {"Naga Scaling", {"Tidemistress Athissa"}},
      {"Dragon Scaling", {"Blazing Skyfin"}},
      {"Murloc Scaling", {"Blazing Skyfin"}},
  };
  return t;
}

const Sets& fallback_core_overrides() {
  static const Sets t = {
      {"Pirate Scaling",
       {"Bigwig Bandit", "Blade Collector", "Dastardly Drust", "Shipwrecked Rascal"}},
      {"Murloc Scaling", {"Aureate Laureate", "Blazing Skyfin"}},
      {"Demon Synergy", {"Floating Watcher", "Soul Rewinder", "Wrath Weaver"}},
  };
  return t;
}

const Sets& fallback_tribe_lookup() {
  static const Sets t = [] {
    Sets s;
    auto put = [&](std::initializer_list<const char*> cards, const std::set<std::string>& tribes) {
      for (const char* c : cards) s[c] = tribes;
    };
    put({"Bigwig Bandit", "Blade Collector", "Shipwrecked Rascal", "Brazen Buccaneer",
         "Dastardly Drust", "Doubloon Grifter", "Surfing Sylvar", "Lost City Looter",
         "Defiant Shipwright", "Dual-Wield Corsair", "Southsea Busker", "Gunpowder Courier",
         "Aureate Laureate", "Cap'n Hoggarr", "Ship Master Eudora", "Captain Sanders"},
        {"Pirate"});
    put({"Blazing Skyfin"}, {"Dragon", "Murloc"});
    put({"King Bagurgle", "Choral Mrrrglr", "Mama Mrrglton", "Papa Mrrglton"}, {"Murloc"});
    put({"Famished Felbat", "Tichondrius", "Wrath Weaver", "Floating Watcher", "Soul Rewinder",
         "Twisted Wrathguard"},
        {"Demon"});
    put({"Goldrinn, the Great Wolf", "Stalwart Kodo", "Monstrous Macaw", "Rylak Metalhead"},
        {"Beast"});
    put({"Eternal Summoner", "Catacomb Crasher", "Stitched Salvager"}, {"Undead"});
    put({"Sinrunner Blanchy"}, {"Beast", "Undead"});
    put({"Tidemistress Athissa", "Maelstrom Emergent"}, {"Naga"});
    put({"Junk Jouster", "Polarizing Beatboxer", "Transport Reactor"}, {"Mech"});
    put({"Kalecgos, Arcane Aspect", "Fire-forged Evoker"}, {"Dragon"});
    put({"Gem Smuggler", "Sanguine Champion", "Earthsong Shaman"}, {"Quilboar"});
    put({"Ultraviolet Ascendant", "Wildfire Elemental"}, {"Elemental"});
    put({"Refreshing Anomaly", "Brann Bronzebeard", "Titus Rivendare", "Drakkari Enchanter",
         "Balinda Stonehearth", "Cataclysmic Harbinger", "Patient Scout"},
        {});
    return s;
  }();
  return t;
}

bool in(const Sets& table, const std::string& comp, const std::string& card) {
  auto it = table.find(comp);
  return it != table.end() && it->second.contains(card);
}

}  // namespace

void _grading_table_cards(std::set<std::string>& out) {
  out.insert(audited_removals().begin(), audited_removals().end());
  for (const Sets* table : {&audited_comp_additions(), &fallback_core_overrides()})
    for (const auto& [comp, cards] : *table) out.insert(cards.begin(), cards.end());
  for (const auto& [card, tribes] : fallback_tribe_lookup()) out.insert(card);
}

const std::set<std::string>& VERIFIED_UNIVERSAL_CRITICAL() {
  static const std::set<std::string> s = {"Titus Rivendare", "Brann Bronzebeard",
                                          "Drakkari Enchanter"};
  return s;
}

const std::set<std::string>& NEVER_BUY() {
  static const std::set<std::string> s = {"Fodder"};
  return s;
}

const std::map<std::string, std::string>& COMP_TO_TRIBE() {
  static const std::map<std::string, std::string> t = {
      {"Beast Scaling", "Beast"},   {"Pirate Scaling", "Pirate"},
      {"Murloc Scaling", "Murloc"}, {"Dragon Scaling", "Dragon"},
      {"Undead Scaling", "Undead"}, {"Elemental Scaling", "Elemental"},
      {"Naga Scaling", "Naga"},     {"Quilboar Gems", "Quilboar"},
      {"Mech Synergy", "Mech"},     {"Demon Synergy", "Demon"}};
  return t;
}

const std::map<std::string, std::vector<std::string>>& COMP_TO_KEYWORDS() {
  static const std::map<std::string, std::vector<std::string>> t = {
      {"Battlecry Scaling", {"battlecry"}},
      {"Deathrattle Scaling", {"deathrattle"}},
      {"Back to Back", {"naga", "spell", "battlecry"}},
      {"Trigger Abuse", {"deathrattle", "battlecry"}}};
  return t;
}

TribeLookup _load_tribe_lookup(const common::Folders& folders) {
  return _load_tribe_lookup(common::AuditCopy::read(folders));
}

TribeLookup _load_tribe_lookup(const common::AuditCopy& copy) {
  const auto& path = copy.path;
  if (!copy.exists) {
    common::console_tagged(
        "synergy_engine_extensions",
        "tribe truth JSON not found at " + path.string() + "; using fallback dict only.");
    return {};
  }
  if (!copy.doc) {
    common::console_tagged(
        "synergy_engine_extensions",
        "failed to load " + path.string() + ": not valid JSON; using fallback dict only.");
    return {};
  }
  const nlohmann::json& doc = *copy.doc;
  TribeLookup out;
  if (!doc.is_object() || !doc.contains("cards") || !doc["cards"].is_array()) {
    common::report_data_problem(
        "audit/bg_cards_truth.json",
        doc.is_object() ? "member `cards` is missing or not a JSON array" : "not a JSON object",
        "using fallback dict only");
    return out;
  }
  for (const auto& c : common::truth_cards_of(doc)) {
    if (!c.is_pool_minion || c.name.empty()) continue;
    out[c.name] = std::set<std::string>(c.tribes.begin(), c.tribes.end());
  }
  return out;
}

Grader::Grader(const CardKnowledge& cards, TribeLookup tribes)
    : cards_(cards), tribes_(std::move(tribes)) {
  auto add = [&](const std::string& card) {
    if (tags_.contains(card)) return;
    auto t = compute_tags(card);
    tags_.emplace(card, std::vector<std::string>(t.begin(), t.end()));
  };
  for (const auto& [card, t] : cards_.CARD_TAGS) add(card);
  for (const auto& [card, t] : tribes_) add(card);
  for (const auto& [card, t] : fallback_tribe_lookup()) add(card);
  const auto& library = COMP_LIBRARY();
  for (size_t i = 0; i < library.size(); ++i) comp_index_.emplace(library[i].name, i);
  // Every card with tags and every card a table names: the tables can make a tagless card core.
  std::set<std::string> names = compiled_card_names();
  for (const auto& [card, t] : tags_) names.insert(card);
  for (const auto& card : names) {
    if (card.empty()) continue;
    std::vector<std::pair<const char*, bool>> row;
    row.reserve(library.size());
    for (const auto& comp : library)
      row.emplace_back(grade_uncached(card, comp.name), fits_uncached(card, comp.name));
    grades_.emplace(card, std::move(row));
  }
}

const std::pair<const char*, bool>* Grader::cached(const std::string& card,
                                                   const std::string& comp) const {
  auto c = comp_index_.find(comp);
  if (c == comp_index_.end()) return nullptr;
  auto g = grades_.find(card);
  return g == grades_.end() ? nullptr : &g->second[c->second];
}

std::set<std::string> Grader::grading_tags(const std::string& card) const {
  auto it = tags_.find(card);
  if (it == tags_.end()) return {};
  return std::set<std::string>(it->second.begin(), it->second.end());
}

std::set<std::string> Grader::compute_tags(const std::string& card) const {
  std::set<std::string> tags;
  if (auto it = cards_.CARD_TAGS.find(card); it != cards_.CARD_TAGS.end()) {
    for (const auto& t : it->second) tags.insert(common::to_lower_ascii(t));
  }
  if (auto it = tribes_.find(card); it != tribes_.end()) {
    for (const auto& t : it->second) tags.insert(common::to_lower_ascii(t));
  }
  if (tags.empty()) {
    if (auto it = fallback_tribe_lookup().find(card); it != fallback_tribe_lookup().end()) {
      for (const auto& t : it->second) tags.insert(common::to_lower_ascii(t));
    }
  }
  return tags;
}

bool Grader::fits(const std::string& card, const std::string& comp) const {
  if (const auto* hit = cached(card, comp)) return hit->second;
  return fits_uncached(card, comp);
}

bool Grader::fits_uncached(const std::string& card, const std::string& comp) const {
  auto it = tags_.find(card);
  if (it == tags_.end()) return false;
  const auto& tags = it->second;
  auto has = [&](const std::string& w) {
    return std::find(tags.begin(), tags.end(), w) != tags.end();
  };
  if (auto t = COMP_TO_TRIBE().find(comp); t != COMP_TO_TRIBE().end()) {
    if (has(common::to_lower_ascii(t->second))) return true;
  }
  if (auto k = COMP_TO_KEYWORDS().find(comp); k != COMP_TO_KEYWORDS().end()) {
    for (const auto& word : k->second) {
      if (has(word)) return true;
    }
  }
  return false;
}

bool Grader::is_critical_for_comp_audited(const std::string& card, const std::string& comp) const {
  if (audited_removals().contains(card)) return false;
  if (VERIFIED_UNIVERSAL_CRITICAL().contains(card)) return true;
  if (in(CRITICAL_SUPPORT_BY_COMP(), comp, card)) return true;
  return in(audited_comp_additions(), comp, card);
}

std::string Grader::classify_card_for_comp(const std::string& card, const std::string& comp,
                                           std::optional<int>) const {
  if (card.empty() || comp.empty()) return FILL;
  if (const auto* hit = cached(card, comp)) return hit->first;
  return grade_uncached(card, comp);
}

const char* Grader::grade_uncached(const std::string& card, const std::string& comp) const {
  if (NEVER_BUY().contains(card)) return FILL;
  if (is_critical_for_comp_audited(card, comp)) return CORE;
  if (in(fallback_core_overrides(), comp, card)) return CORE;
  if (fits_uncached(card, comp)) return SUPPORT;
  return FILL;
}

std::vector<GradedEntry> Grader::classify_board(const nlohmann::json& board,
                                                const std::string& comp,
                                                std::optional<int> tier) const {
  std::vector<GradedEntry> out;
  if (!board.is_array()) return out;
  for (const auto& el : board) {
    std::string name;
    if (el.is_string()) {
      name = el.get<std::string>();
    } else if (el.is_object()) {
      auto n = el.find("name");
      name = (n != el.end() && n->is_string()) ? n->get<std::string>() : "?";
    } else {
      name = common::json_dump(el);
    }
    out.push_back({name, classify_card_for_comp(name, comp, tier)});
  }
  return out;
}

std::vector<GradedEntry> Grader::classify_shop(const std::vector<std::string>& shop,
                                               const std::string& comp,
                                               std::optional<int> tier) const {
  std::vector<GradedEntry> out;
  for (const auto& card : shop) {
    if (card.empty() || comp.empty()) {
      out.push_back({card, "none"});
      continue;
    }
    if (const auto* hit = cached(card, comp)) {
      out.push_back({card, hit->first == FILL && !hit->second ? "none" : hit->first});
      continue;
    }
    std::string grade = classify_card_for_comp(card, comp, tier);
    if (grade == FILL && !fits(card, comp)) grade = "none";
    out.push_back({card, grade});
  }
  return out;
}

std::map<std::string, int> grade_counts(const std::vector<GradedEntry>& graded) {
  std::map<std::string, int> out = {{"core", 0}, {"support", 0}, {"fill", 0}, {"none", 0}};
  for (const auto& e : graded) out[e.tag.empty() ? std::string(FILL) : e.tag] += 1;
  return out;
}

}  // namespace synergy_engine
