// Loading the guide library, the engine-to-guide mapping, and the lookups, commitment and
// recommendation over it.
#include "vantor_overlay/guide_library.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "common/console.h"
#include "common/data_file.h"
#include "common/data_search.h"
#include "common/json_read.h"
#include "common/text.h"

namespace vantor_overlay {

namespace {
using oj = nlohmann::ordered_json;
}

// Turns comp_db.json into a list of composition records and answers three questions over it: which
// records stand for an engine composition, which one a board is committed to, and which suit a
// lobby best. load finds and parses the file, and from_json keeps the document and copies the
// usable records into `comps`, which the lookups scan. Engine names reach records through this
// table and _find_comp_by_name, so the guide names here must equal the names in the file.
// Commitment and scoring both count owned cards with _matched_core. Results point into `comps`, so
// that vector must not change while they are in use.
const std::vector<std::pair<std::string, std::vector<std::string>>>& synergy_to_vantor() {
  static const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
      {"Quilboar Gems",
       {"Quilboar - Smuggler", "Quilboar - Darkgaze", "Quilboar - Combat Scaling"}},
      {"Back to Back", {"Back to Back"}},
      {"Demon Synergy", {"Demons - Shop Buff"}},
      {"Undead Scaling", {"Undead - Attack Scaling", "Undead - Overflow"}},
      {"Pirate Scaling", {"Pirates - Bounty APM"}},
      {"Naga Scaling",
       {"Nagas - Groundbreaker", "Nagas - Combat Scaling/Spell Buff", "Nagas - Deep Blue"}},
      {"Elemental Scaling", {"Elementals - Shop Buff/Spells"}},
      {"Dragon Scaling", {"Dragons - Spells", "Dragons - Shiny Ring"}},
      {"Mech Synergy", {"Mechs - Automaton"}},
      {"Beast Scaling", {"Beasts - Leviathan", "Beasts - Summons", "Beasts - RDU"}},
      {"Murloc Scaling", {"Murlocs - Venom Scam"}},
      {"Trigger Abuse", {}},
      {"Battlecry Scaling", {}},
      {"Deathrattle Scaling", {}},
      {"Economy Scaling", {}},
      {"Scam / Utility", {}},
  };
  return table;
}

// Built on the first call and kept for the life of the program, so the reference can be held. The
// advice compares these names exactly with a record's supporting minions.
const std::vector<std::string>& capstone_cards() {
  static const std::vector<std::string> cards = {"Futurefin",
                                                 "Highkeeper Ra",
                                                 "Stalwart Kodo",
                                                 "Stone Age Slab",
                                                 "Captain Sanders",
                                                 "Obsidian Ravager",
                                                 "Sanguine Champion",
                                                 "Stitched Salvager",
                                                 "Sea Witch Zar'jira",
                                                 "Champion of Sargeras",
                                                 "Polarizing Beatboxer",
                                                 "The Last One Standing"};
  return cards;
}

std::vector<std::filesystem::path> _comp_db_paths(const common::Folders& folders) {
  return common::search_paths(common::PlaceList::kSixPlace, "comp_db.json", folders);
}

std::optional<oj> _try_load_json(const common::Folders& folders, const std::string& filename) {
  // A copy that is not JSON is passed over with a line; the first that parses is the file.
  return common::load_shared_data_file<oj>(folders, filename, common::JsonShape::kAny,
                                           "guide compositions unavailable");
}

GuideLibrary GuideLibrary::from_json(oj doc) {
  GuideLibrary lib;
  if (!doc.is_object()) {
    // Only a document that is not an object makes the library unavailable. An object without a
    // `comps` array still counts as available and simply has no records.
    lib.available_ = false;
    return lib;
  }
  lib.comp_db = std::move(doc);
  if (auto it = lib.comp_db.find("comps"); it != lib.comp_db.end() && it->is_array()) {
    for (const auto& r : *it) {
      if (r.is_object()) lib.comps.push_back(r);
    }
  }
  return lib;
}

GuideLibrary GuideLibrary::load(const common::Folders& folders) {
  auto doc = _try_load_json(folders, "comp_db.json");
  // A missing file goes in as an empty object, so the library stays available with no records,
  // unlike a file of the wrong shape.
  if (!doc) return from_json(oj::object());
  // This check has to come before from_json, which moves the document out of `doc`.
  common::check_data_members(*doc, "comp_db.json", {{"comps", common::JsonKind::kArray}},
                             "the guide holds no compositions");
  auto lib = from_json(std::move(*doc));
  if (!lib.available()) {
    common::console_tagged("Vantor",
                           "comp_db.json is not a JSON object; guide compositions unavailable");
  }
  return lib;
}

std::string _tier_of(const Record& comp) { return common::json_text(comp, "tier", "C"); }
std::string _difficulty_of(const Record& comp) {
  return common::json_text(comp, "difficulty", "Medium");
}

const Record* GuideLibrary::_find_comp_by_name(const std::string& name) const {
  for (const auto& r : comps) {
    auto it = r.find("name");
    // The type is tested before get_ref, which throws on a value that is not a string. Names are
    // compared with case, and the first of two equal names wins.
    if (it != r.end() && it->is_string() && it->get_ref<const std::string&>() == name) return &r;
  }
  return nullptr;
}

namespace {

// Null means the engine name has no row; a pointer to an empty list means it has a row without
// guide compositions. The pointer stays valid because the table is static.
const std::vector<std::string>* guide_names_of(const std::string& synergy_comp_name) {
  for (const auto& [engine, guides] : synergy_to_vantor()) {
    if (engine == synergy_comp_name) return &guides;
  }
  return nullptr;
}

}  // namespace

// Only the first name of the row is tried. If the file lacks that record the result is null, even
// when a later variant is present.
const Record* GuideLibrary::get_vantor_comp(const std::string& synergy_comp_name) const {
  const auto* names = guide_names_of(synergy_comp_name);
  if (comps.empty() || !names || names->empty()) return nullptr;
  return _find_comp_by_name(names->front());
}

std::vector<const Record*> GuideLibrary::get_all_vantor_variants(
    const std::string& synergy_comp_name) const {
  std::vector<const Record*> out;
  const auto* names = guide_names_of(synergy_comp_name);
  if (!names) return out;
  // Names the file lacks are skipped and the row's order is kept, so the first result may be a
  // later variant: "Undead - Overflow" leads when "Undead - Attack Scaling" is absent.
  for (const auto& n : *names) {
    if (const Record* r = _find_comp_by_name(n)) out.push_back(r);
  }
  return out;
}

oj GuideLibrary::get_top_comps_by_tier() const {
  oj out = {{"S", oj::array()}, {"A", oj::array()}, {"B", oj::array()}, {"C", oj::array()}};
  for (const auto& r : comps) {
    std::string tier = _tier_of(r);
    // Checking the key first keeps an unlisted tier from adding a new key through operator[]; such
    // records are left out.
    if (out.contains(tier)) out[tier].push_back(r);
  }
  return out;
}

std::vector<std::string> _matched_core(const Record& comp, const std::vector<std::string>& board) {
  std::vector<std::string> out;
  auto core = comp.find("core_minions");
  if (core == comp.end() || !core->is_array()) return out;
  // A board holds a handful of names: a straight scan beats building a set for every record.
  for (const auto& c : *core) {
    if (!c.is_string()) continue;
    const auto& name = c.get_ref<const std::string&>();
    // The loop runs over the core list, so two copies of a card on the board count once for one
    // core entry.
    if (std::find(board.begin(), board.end(), name) != board.end()) out.push_back(name);
  }
  return out;
}

// Picks the record with the most owned core cards, provided it reaches the threshold. The strict
// comparison favours the earlier record on a tie: with a threshold of 3 and counts of 2, 4 and 4,
// the second record wins.
std::optional<Commitment> GuideLibrary::detect_committed_comp(const std::vector<std::string>& board,
                                                              int threshold) const {
  if (board.empty() || comps.empty()) return std::nullopt;
  std::optional<Commitment> best;
  for (const auto& r : comps) {
    auto core = r.find("core_minions");
    if (core == r.end() || !core->is_array() || core->empty()) continue;
    auto matched = _matched_core(r, board);
    int n = static_cast<int>(matched.size());
    // Beating a best count that starts at 0: owning no core card never commits, even when a
    // caller asks for a threshold of 0.
    if (n >= threshold && n > (best ? best->count : 0))
      best = Commitment{&r, std::move(matched), n};
  }
  return best;
}

bool _comp_filterable_by_tribes(const Record& comp, const std::vector<std::string>& active_tribes) {
  // An empty tribe list means the lobby is not known, so nothing is ruled out; a record that
  // requires no tribe is playable everywhere.
  if (active_tribes.empty()) return true;
  std::string req = common::json_text(comp, "tribe_required");
  if (req.empty()) return true;
  // Both sides are upper-cased, so a difference in ASCII case between the file and the state does
  // not hide a composition.
  std::string want = common::to_upper_ascii(req);
  return std::any_of(active_tribes.begin(), active_tribes.end(),
                     [&](const std::string& t) { return common::to_upper_ascii(t) == want; });
}

int _score_vantor_comp_for_player(const Record& comp, const std::vector<std::string>& board,
                                  const std::vector<std::string>& active_tribes) {
  // The -1 marks an unplayable composition, but a playable one can also score below zero, so the
  // value alone does not tell the two apart.
  if (!_comp_filterable_by_tribes(comp, active_tribes)) return -1;
  return _score_with_owned(comp, static_cast<int>(_matched_core(comp, board).size()));
}

// Owned cards outweigh tier: a C-tier record with one core card scores 105, above the best score
// with none, 90 for an Easy S-tier record. The hero lock can reverse that, taking the same C-tier
// record down to 80.
int _score_with_owned(const Record& comp, int owned) {
  std::string tier = _tier_of(comp);
  int score = tier == "S" ? 80 : tier == "A" ? 50 : tier == "B" ? 20 : tier == "C" ? 5 : 0;
  score += 100 * owned;
  if (common::json_flag(comp, "hero_locked")) score -= 25;
  // Difficulty matters only before any core card is owned; from the first one on, progress
  // decides.
  if (owned == 0) {
    std::string d = _difficulty_of(comp);
    score += d == "Easy" ? 10 : d == "Medium" ? 5 : 0;
  }
  return score;
}

std::vector<Recommendation> GuideLibrary::recommend_vantor_comps(
    const std::vector<std::string>& board, const std::vector<std::string>& active_tribes,
    int max_n) const {
  std::vector<Recommendation> all;
  for (const auto& r : comps) {
    // The filter and the score are called separately here, rather than through
    // _score_vantor_comp_for_player, because the matched cards are needed for the result as well.
    if (!_comp_filterable_by_tribes(r, active_tribes)) continue;
    auto matched = _matched_core(r, board);
    int s = _score_with_owned(r, static_cast<int>(matched.size()));
    // Drops weak hero-locked records with no owned core card: a Medium C-tier one scores 5 - 25 +
    // 5 = -15, while a Medium B-tier one scores exactly 0 and stays.
    if (s < 0) continue;
    all.push_back({&r, s, std::move(matched)});
  }
  // Stable, so records with equal scores stay in file order.
  std::stable_sort(all.begin(), all.end(), [](const Recommendation& a, const Recommendation& b) {
    return a.score > b.score;
  });
  // The clamp must come before the cast, as -1 turned into size_t would be huge and keep the whole
  // list.
  if (max_n < 0) max_n = 0;
  if (all.size() > static_cast<size_t>(max_n)) all.resize(static_cast<size_t>(max_n));
  return all;
}

oj GuideLibrary::db_info() const {
  oj by_tier = {{"S", 0}, {"A", 0}, {"B", 0}, {"C", 0}};
  for (const auto& r : comps) {
    std::string tier = common::json_text(r, "tier");
    // Only the four listed tiers are counted, so these numbers can add up to less than
    // `total_comps`.
    if (by_tier.contains(tier)) by_tier[tier] = by_tier[tier].get<int>() + 1;
  }
  // The season stays null unless `_meta` is an object that holds one, and it is passed on with
  // whatever JSON type the file gives it.
  oj season = nullptr;
  if (auto meta = comp_db.find("_meta"); meta != comp_db.end() && meta->is_object()) {
    if (auto s = meta->find("season"); s != meta->end()) season = *s;
  }
  // `comp_db_loaded` tells whether the document has any key, so a file holding just {} reads as
  // not loaded. `synergy_mappings` counts table rows, including those with no guide names.
  return {{"comp_db_loaded", !comp_db.empty()},
          {"season", season},
          {"total_comps", comps.size()},
          {"by_tier", by_tier},
          {"synergy_mappings", synergy_to_vantor().size()}};
}

oj Commitment::to_json() const {
  // The whole record is copied into the result, so the JSON stays usable after the library is
  // gone; a null pointer is written as null.
  return {{"comp", comp ? *comp : oj(nullptr)}, {"matched", matched}, {"count", count}};
}

oj Recommendation::to_json() const {
  return {{"comp", comp ? *comp : oj(nullptr)}, {"score", score}, {"matched", matched}};
}

}  // namespace vantor_overlay
