// Trinket advice.
#include "synergy_engine/trinkets.h"

#include <algorithm>

#include "common/data_file.h"
#include "common/json_read.h"
#include "common/text.h"
#include "synergy_engine/card_knowledge.h"
#include "synergy_engine/comp_library.h"

namespace synergy_engine {

namespace {

using json = nlohmann::json;

// Scores each trinket on offer and returns the offer best first, with a status and a reason for
// every entry. get_trinket_advice takes the offer and the lobby's tribes from the state and passes
// them to rank_trinkets_with_tribes, which looks up each record, builds a base score and adds the
// result of score_trinket_tribe_fit. Both of those find tribes in the card text through
// tribe_refs_of, so the modifier and the printed reason rest on the same references. The table is
// only read once the object is built.
bool word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// `word`, or `word` and one "s", as a whole word somewhere in `text` (both lowered).
bool whole_word(const std::string& text, const std::string& word) {
  // After a rejected hit the search moves on by one character, so an early partial match does not
  // hide a later whole word: in "mechanical mech" the second hit counts for "mech".
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    if (at > 0 && word_char(text[at - 1])) continue;
    size_t end = at + word.size();
    if (end == text.size() || !word_char(text[end])) return true;
    // "murlocs" passes for "murloc", while "murlocss" does not, because the character after the
    // "s" must also end the word.
    if (text[end] == 's' && (end + 1 == text.size() || !word_char(text[end + 1]))) return true;
  }
  return false;
}

std::string joined(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : ", ") + s;
  return out;
}

// The comparison is exact, so the lobby's tribes must be spelled and cased as all_tribes() spells
// them.
bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

std::vector<std::string> tribe_refs_of(const std::string& text) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  std::string lowered = common::to_lower_ascii(text);
  // Looping over the tribes rather than the text gives a tribe one entry however often the text
  // names it.
  for (const auto& tribe : all_tribes()) {
    if (whole_word(lowered, common::to_lower_ascii(tribe))) out.push_back(tribe);
  }
  return out;
}

TrinketAdvice TrinketAdvice::load(const common::Folders& folders) {
  constexpr const char* kNoData = "trinket advice uses no data";
  auto doc = common::load_shared_data_file(folders, "trinket_db.json", common::JsonShape::kObject,
                                           kNoData);
  if (doc) {
    common::check_data_entries(*doc, "trinket_db.json", common::JsonKind::kObject,
                               "those trinkets are ranked without data");
  }
  return TrinketAdvice(std::move(doc));
}

std::vector<std::string> TrinketAdvice::known_trinkets() const {
  std::vector<std::string> out;
  if (!trinket_db || !trinket_db->is_object()) return out;
  for (const auto& [name, rec] : trinket_db->items()) {
    if (!name.empty() && name[0] != '_') out.push_back(name);
  }
  return out;
}

// The pointer leads into trinket_db and is valid only while this object stays in place and its
// table is unchanged. Null covers a missing table, an unknown name and an entry that is not an
// object.
const json* TrinketAdvice::record(const std::string& name) const {
  if (!trinket_db || !trinket_db->is_object()) return nullptr;
  auto it = trinket_db->find(name);
  if (it == trinket_db->end() || !it->is_object()) return nullptr;
  return &*it;
}

// With two tribes referenced, both in the lobby gives 20, one gives 5 and neither gives -80. Zero
// means there is nothing to judge: no lobby tribes, no record, or no tribe in the text.
int TrinketAdvice::score_trinket_tribe_fit(const std::string& name,
                                           const std::vector<std::string>& tribes) const {
  const json* rec = record(name);
  if (tribes.empty() || !rec) return 0;
  auto refs = tribe_refs_of(common::json_text(*rec, "text", ""));
  if (refs.empty()) return 0;
  size_t present =
      std::count_if(refs.begin(), refs.end(), [&](const auto& t) { return contains(tribes, t); });
  if (present == refs.size()) return 20;
  if (present > 0) return 5;
  return -80;
}

std::vector<RankedTrinket> TrinketAdvice::rank_trinkets_with_tribes(
    const std::vector<std::string>& names, const std::vector<std::string>& tribes) const {
  std::vector<RankedTrinket> out;
  // Without a table the result is empty, whereas a name missing from a loaded table still gets a
  // row marked "?".
  if (!trinket_db) return out;
  for (const auto& name : names) {
    RankedTrinket t;
    t.name = name;
    const json* rec = record(name);
    // An unknown trinket keeps the default score of 0. That puts it above a lesser MEDIUM trinket
    // whose tribes are all absent (40 + 10 - 80 = -30), but below one without tribe references
    // (50).
    if (!rec) {
      t.tier = "?";
      t.impact = "?";
      t.tribe_status = "unknown";
      t.reason = "Unknown trinket (not in trinket_db.json).";
      out.push_back(std::move(t));
      continue;
    }
    t.tier = common::json_text(*rec, "tier", "lesser");
    t.impact = common::json_text(*rec, "impact", "MEDIUM");
    if (auto fc = rec->find("favored_comps"); fc != rec->end())
      t.favored_comps = common::json_texts(*fc);
    std::string text = common::json_text(*rec, "text", "");
    t.text = common::utf8_prefix(text, 80);
    // The references come from the full text, not the shortened copy, so a tribe named after the
    // cut still counts.
    t.tribe_refs = tribe_refs_of(text);
    t.tribe_modifier = score_trinket_tribe_fit(name, tribes);
    // Tier and impact are compared exactly. A greater HIGH trinket starts at 40 + 30 + 25 = 95 and
    // reaches 115 when aligned; a lesser MEDIUM one starts at 50 and reaches 55 on a partial fit.
    int base = 40 + (t.tier == "greater" ? 30 : 0) +
               (t.impact == "HIGH"     ? 25
                : t.impact == "MEDIUM" ? 10
                                       : 0);
    if (t.tribe_refs.empty()) {
      t.tribe_status = "neutral";
      t.reason = "No tribe references.";
    } else if (t.tribe_modifier > 10) {
      t.tribe_status = "aligned";
      t.reason = "References active tribes: " + joined(t.tribe_refs) + ".";
    } else if (t.tribe_modifier > 0) {
      std::vector<std::string> absent;
      for (const auto& r : t.tribe_refs) {
        if (!contains(tribes, r)) absent.push_back(r);
      }
      t.tribe_status = "partial";
      t.reason = "Partial fit. Absent tribes referenced: " + joined(absent) + ".";
    } else if (t.tribe_modifier < 0) {
      t.tribe_status = "dead";
      t.reason = "All referenced tribes absent: " + joined(t.tribe_refs) + ". SKIP.";
    } else {
      // The lobby's tribes are not known yet: neither aligned nor absent.
      t.tribe_status = "neutral";
      t.reason = "References " + joined(t.tribe_refs) + "; lobby tribes not known yet.";
    }
    t.score = base + t.tribe_modifier;
    out.push_back(std::move(t));
  }
  // Equal scores keep the order in which the trinkets were offered.
  std::stable_sort(out.begin(), out.end(), [](const RankedTrinket& a, const RankedTrinket& b) {
    return a.score > b.score;
  });
  return out;
}

std::vector<RankedTrinket> TrinketAdvice::get_trinket_advice(const json& state) const {
  // The key is tested first because operator[] on a const JSON object must not be used with a key
  // that is absent.
  auto names = state.contains("trinkets") ? common::json_texts(state["trinkets"])
                                          : std::vector<std::string>{};
  if (names.empty()) return {};
  auto tribes = state.contains("active_tribes") ? common::json_texts(state["active_tribes"])
                                                : std::vector<std::string>{};
  return rank_trinkets_with_tribes(names, tribes);
}

nlohmann::ordered_json RankedTrinket::to_json() const {
  return {{"name", name},
          {"tier", tier},
          {"impact", impact},
          {"favored_comps", favored_comps},
          {"tribe_refs", tribe_refs},
          {"tribe_modifier", tribe_modifier},
          {"tribe_status", tribe_status},
          {"score", score},
          {"text", text},
          {"reason", reason}};
}

}  // namespace synergy_engine
