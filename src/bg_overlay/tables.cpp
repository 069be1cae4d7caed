// Loading the overlay's data tables; every failure gives an empty table.
#include "bg_overlay/tables.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "common/card_records.h"
#include "common/console.h"
#include "common/data_file.h"
#include "common/data_search.h"
#include "common/json_read.h"

namespace bg_overlay {

namespace {

// A win impact: a number, or text holding one (the whole text, white space aside).
std::optional<double> impact_of(const Json& v) {
  if (v.is_number()) return v.get<double>();
  if (!v.is_string()) return std::nullopt;
  // As std::stod reads it (leading white space, no out-of-range value), without its exceptions.
  const std::string& s = v.get_ref<const std::string&>();
  // The text is NUL-terminated for strtod, which reports where it stopped through `end`; that
  // position is what tells a whole number from a partial one.
  const char* begin = s.c_str();
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so a leftover ERANGE from
  // an earlier call would reject a good number.
  errno = 0;
  double d = std::strtod(begin, &end);
  // Nothing was read ("" or "n/a"), or the value does not fit a double ("1e999").
  if (end == begin || errno == ERANGE) return std::nullopt;
  size_t used = static_cast<size_t>(end - begin);
  while (used < s.size() && std::isspace(static_cast<unsigned char>(s[used]))) ++used;
  // Only white space may follow the number. For "1.5 " strtod stops at 3 and the loop steps to 4,
  // the full size, so 1.5 is returned; "1.5%" stays at 3 of 4 and gives nothing.
  if (used == s.size()) return d;
  return std::nullopt;
}

}  // namespace

namespace {

// What the overlay does without each of its map files.
const char* named_db_consequence(const std::string& filename) {
  static const std::pair<const char*, const char*> kConsequences[] = {
      {"trinket_db.json", "trinket offer alerts use no data"},
      {"timewarped_db.json", "Timewarp offer alerts use no data"},
      {"tavern_spell_db.json", "tavern spell alerts use no data"},
      {"buddy_db.json", "buddy alerts use no data"},
      {"shop_prob_db.json", "the shop grid shows no pool odds"},
      {"bg_cards_truth.json", "the overlay knows no card tribes from it"},
      {"hero_db_full.json", "the hero brain knows no hero records"},
  };
  for (const auto& [file, consequence] : kConsequences) {
    if (filename == file) return consequence;
  }
  // A file name outside the list still gets a usable phrase, so the result is not null.
  return "the overlay uses an empty table";
}

}  // namespace

Json _load_named_db(const common::Folders& folders, const std::string& filename) {
  // The first copy that is a JSON map, in the search every reader of a shared file uses.
  auto doc = common::load_shared_data_file<Json>(folders, filename, common::JsonShape::kObject,
                                                 named_db_consequence(filename));
  // Callers can search the result at once: a failed load looks the same as a file holding an empty
  // map.
  return doc ? std::move(*doc) : Json::object();
}

// Works through the file level by level and gives up with an empty table at the first level that
// is missing or has the wrong shape. Below the member it is lenient: a bad record loses only its
// own entry.
std::unordered_map<std::string, double> _load_win_impacts(const std::filesystem::path& path,
                                                          const char* member, bool report) {
  std::unordered_map<std::string, double> out;
  // With an error code `exists` does not throw; a path that cannot be examined counts as not
  // found.
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    if (report) {
      common::console_tagged("bg_overlay", "meta_minions.json not found at " + path.string() +
                                               "; shop grid will rank within-tier by shop order.");
    }
    return out;
  }
  std::string error;
  auto parsed = common::read_json_document<Json>(path, nullptr, &error);
  if (!parsed) {
    if (report) common::console_tagged("bg_overlay", "failed to load meta_minions.json: " + error);
    return out;
  }
  const Json& doc = *parsed;
  // A file that parses but has the wrong shape gives an empty table with no console line, even
  // when `report` is set.
  if (!doc.is_object()) return out;
  auto it = doc.find(member);
  if (it == doc.end() || !it->is_object()) return out;
  for (const auto& [name, rec] : it->items()) {
    if (!rec.is_object()) continue;
    auto wi = rec.find("win_impact");
    if (wi == rec.end()) continue;
    // A name without a usable figure gets no entry, which keeps "no data" apart from an impact of
    // 0. Records {"A": {"win_impact": "0.4"}, "B": {"win_impact": "n/a"}} give A = 0.4 and leave B
    // out.
    if (auto d = impact_of(*wi)) out[name] = *d;
  }
  return out;
}

std::unordered_map<std::string, double> _load_meta_minions(const common::Folders& folders) {
  return _load_win_impacts(folders.resource / "audit" / "meta_minions.json", "minions", true);
}

// With `report` false, a missing or unreadable spell file passes without a console line.
std::unordered_map<std::string, double> _load_meta_spells(const common::Folders& folders) {
  return _load_win_impacts(folders.resource / "audit" / "meta_spells.json", "spells", false);
}

namespace {

// A template because the ordered and the plain JSON documents are different types; both public
// overloads run this one body, so they cannot drift apart.
template <typename J>
std::unordered_map<std::string, std::vector<std::string>> name_to_tribes(const J& truth) {
  std::unordered_map<std::string, std::vector<std::string>> out;
  if (!truth.is_object()) return out;
  auto cards = truth.find("cards");
  if (cards == truth.end() || !cards->is_array()) return out;
  for (const auto& rec : *cards) {
    if (!rec.is_object()) continue;
    auto name = rec.find("name");
    // The name is the key of the table, so a record without one has nowhere to go.
    if (name == rec.end() || !name->is_string() ||
        name->template get_ref<const std::string&>().empty()) {
      continue;
    }
    std::vector<std::string> tribes;
    // A non-empty "tribes" list takes precedence, and "tribe" is read only when there is no such
    // list. {"tribes": [], "tribe": "Beast"} gives Beast, while {"tribes": [""], "tribe": "Beast"}
    // gives nothing, because the list was chosen and held no usable word.
    if (auto t = rec.find("tribes"); t != rec.end() && t->is_array() && !t->empty()) {
      for (const auto& w : *t) {
        if (w.is_string() && !w.template get_ref<const std::string&>().empty()) tribes.push_back(w);
      }
    } else if (auto one = rec.find("tribe"); one != rec.end() && one->is_string() &&
                                             !one->template get_ref<const std::string&>().empty()) {
      tribes.push_back(*one);
    }
    // Cards without a tribe are left out, so a name found in the table has at least one word.
    if (tribes.empty()) continue;
    // When several records share a name, the last one with tribes wins; a later one without tribes
    // does not erase it.
    out[name->template get<std::string>()] = std::move(tribes);
  }
  return out;
}

}  // namespace

std::unordered_map<std::string, std::vector<std::string>> _name_to_tribes_from(const Json& truth) {
  return name_to_tribes(truth);
}

std::unordered_map<std::string, std::vector<std::string>> _name_to_tribes_from(
    const nlohmann::json& truth) {
  return name_to_tribes(truth);
}

// Reads and parses the truth file by itself, whereas `OverlayTables::load` takes the document from
// the card records.
std::unordered_map<std::string, std::vector<std::string>> _load_name_to_tribes(
    const common::Folders& folders) {
  return _name_to_tribes_from(_load_named_db(folders, "bg_cards_truth.json"));
}

namespace {
// The tables read as maps take a file of any other shape as missing.
Json object_or_empty(Json doc) { return doc.is_object() ? std::move(doc) : Json::object(); }
}  // namespace

// The records are needed only during this call: the tribe table copies its strings out of them, so
// the returned tables do not point into them.
OverlayTables OverlayTables::load(const common::Folders& folders) {
  return load(folders, *common::CardRecords::load(folders));
}

OverlayTables OverlayTables::load(const common::Folders& folders,
                                  const common::CardRecords& records) {
  OverlayTables t;
  t.meta_minions = _load_meta_minions(folders);
  t.meta_spells = _load_meta_spells(folders);
  t.trinket_db = object_or_empty(_load_named_db(folders, "trinket_db.json"));
  t.timewarp_db = object_or_empty(_load_named_db(folders, "timewarped_db.json"));
  t.tavern_spell_db = object_or_empty(_load_named_db(folders, "tavern_spell_db.json"));
  t.buddy_db = object_or_empty(_load_named_db(folders, "buddy_db.json"));
  t.shop_prob_db = object_or_empty(_load_named_db(folders, "shop_prob_db.json"));
  // The truth file is the copy every reader shares, read once with the records.
  if (const auto* truth = records.truth_file().use(named_db_consequence("bg_cards_truth.json"))) {
    // Without a truth document this step is skipped and the table stays the empty map it was
    // created as.
    t.name_to_tribes = _name_to_tribes_from(*truth);
  }
  t.hero_db = object_or_empty(_load_named_db(folders, "hero_db_full.json"));
  return t;
}

}  // namespace bg_overlay
