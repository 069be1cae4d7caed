// Building the card knowledge base: automatic tags, roles and priorities, merged with the
// hand-curated overrides.
#include "synergy_engine/card_knowledge.h"

#include <algorithm>
#include <cmath>

#include "common/data_file.h"
#include "common/data_search.h"
#include "common/json_read.h"
#include "common/text.h"

namespace synergy_engine {

namespace {

using json = nlohmann::json;

// Turns the raw list of card records into lookup maps by card name for tags, roles and priority.
// Each record is checked first, and one bad record stops the whole build with an error. Values are
// then derived from the record's race, keywords and stats, and the curated tables are laid over
// them: tags are added, while roles and priorities are replaced. Both ways of loading end in the
// same build, which also keeps the shared records that tier lookups read later.
double number_or(const json& rec, const char* key, double fallback) {
  auto it = rec.find(key);
  return (it != rec.end() && it->is_number() && !it->is_boolean()) ? it->get<double>() : fallback;
}

// A whole number (never a truth value), or absent.
std::optional<int64_t> whole(const json& v) {
  if (v.is_number_integer()) return v.get<int64_t>();
  return std::nullopt;
}

constexpr const char* kRequiredFlags[] = {"battlecry", "deathrattle", "divine_shield",
                                          "taunt",     "reborn",      "windfury"};
// Holds three flags more than the required list, so a record without venomous, avenge or rally
// still passes `check_record`.
constexpr const char* kKeywordFlags[] = {"battlecry", "deathrattle", "divine_shield",
                                         "taunt",     "reborn",      "windfury",
                                         "venomous",  "avenge",      "rally"};

// Throws at the first fault, naming the record by its zero-based position and, once known, its
// name. The order matters: each line relies on the ones before it, since indexing a const JSON
// object by a missing key is undefined. Flags and numbers are checked for presence only, so a null
// `atk` passes and later counts as 0.
void check_record(const json& rec, size_t index) {
  auto fail = [&](const std::string& what) {
    throw CardDataError("bg_card_data.json: record " + std::to_string(index) + " " + what);
  };
  if (!rec.is_object()) fail("is not an object");
  if (!rec.contains("name") || !rec["name"].is_string()) fail("has no text `name`");
  const std::string name = rec["name"].get<std::string>();
  if (!rec.contains("race") || !rec["race"].is_string()) fail("(" + name + ") has no text `race`");
  for (const char* f : kRequiredFlags) {
    if (!rec.contains(f)) fail("(" + name + ") lacks `" + std::string(f) + "`");
  }
  for (const char* f : {"tier", "atk", "health"}) {
    if (!rec.contains(f)) fail("(" + name + ") lacks `" + std::string(f) + "`");
  }
}

void add_unique(std::vector<std::string>& list, const std::string& word) {
  if (std::find(list.begin(), list.end(), word) == list.end()) list.push_back(word);
}

}  // namespace

std::optional<std::filesystem::path> _find_data_file(const common::Folders& folders,
                                                     const std::string& file_name) {
  // The composition engine reads the same copy as every other reader of the file.
  return common::find_shared_data_file(file_name, folders);
}

// The race comes first, in lower case, then the keywords in table order. Neutral and all are no
// tribe of their own and give no tag.
std::vector<std::string> _auto_tags(const json& rec) {
  std::vector<std::string> tags;
  if (auto r = rec.find("race"); r != rec.end() && r->is_string()) {
    std::string race = common::to_lower_ascii(r->get<std::string>());
    if (race != "neutral" && race != "all") add_unique(tags, race);
  }
  for (const char* f : kKeywordFlags) {
    if (common::json_flag(rec, f)) add_unique(tags, f);
  }
  return tags;
}

// A base from the tier plus one point for every 3 points of attack and health together, at most
// 15. Tier 4 with 5/6 gives 60 + floor(11 / 3) = 63, and the highest result is 90 + 15 = 105.
int _auto_priority(const json& rec) {
  static constexpr int kBase[] = {0, 30, 40, 50, 60, 75, 85, 90};
  int base = 40;
  if (auto it = rec.find("tier"); it != rec.end()) {
    // The range check guards the array index. A missing tier, one outside 1 to 7, or one written
    // as 3.0, which JSON reads as a float, keeps the base of 40.
    if (auto t = whole(*it); t && *t >= 1 && *t <= 7) base = kBase[*t];
  }
  double stats = number_or(rec, "atk", 0) + number_or(rec, "health", 0);
  int bonus = static_cast<int>(std::min(15.0, std::floor(stats / 3.0)));
  return base + bonus;
}

std::vector<std::string> _auto_roles(const json& rec) {
  // Tested before attack, so an 8/8 is frontline and not carry. Without taunt, an 8/6 is carry and
  // a 3/4 is utility.
  if (common::json_flag(rec, "taunt") || number_or(rec, "health", 0) >= 7) return {"frontline"};
  if (number_or(rec, "atk", 0) >= 7) return {"carry"};
  return {"utility"};
}

CardKnowledge CardKnowledge::from_json(const json& records) {
  if (!records.is_array()) throw CardDataError("bg_card_data.json: the top level is not an array");
  auto shared = common::CardRecords::from_json(records);
  // Builds from the document held by the shared records, not from the argument, so the maps and
  // the typed records come from one source.
  return build(*shared->card_data_file().document(), shared);
}

CardKnowledge CardKnowledge::build(const json& records,
                                   std::shared_ptr<const common::CardRecords> shared) {
  if (!records.is_array()) throw CardDataError("bg_card_data.json: the top level is not an array");
  CardKnowledge k;
  k.records_ = std::move(shared);
  for (size_t i = 0; i < records.size(); ++i) {
    check_record(records[i], i);
    // When two records share a name, the later one replaces the earlier.
    k.card_db[records[i]["name"].get<std::string>()] = records[i];
  }
  // Indexes the override tables by card name; for a card listed twice the last row counts. The
  // pointers lead into the tables themselves, which are not copied.
  std::unordered_map<std::string, const TagOverride*> tag_rows;
  for (const auto& row : manual_tag_overrides()) tag_rows[row.card] = &row;
  std::unordered_map<std::string, const RoleOverride*> role_rows;
  for (const auto& row : manual_role_overrides()) role_rows[row.card] = &row;
  std::unordered_map<std::string, int> priority_rows;
  for (const auto& row : manual_priority_overrides()) priority_rows[row.card] = row.priority;

  // Walks the known cards, not the overrides, so a row for a card missing from the data has no
  // effect. `add_unique` keeps a curated tag that was already derived from appearing twice.
  for (const auto& [name, rec] : k.card_db) {
    auto tags = _auto_tags(rec);
    if (auto it = tag_rows.find(name); it != tag_rows.end()) {
      for (const char* t : it->second->tags) add_unique(tags, t);
    }
    k.CARD_TAGS[name] = std::move(tags);
  }
  for (const auto& [name, rec] : k.card_db) {
    auto it = role_rows.find(name);
    // An override with an empty role list is treated as none, so each card ends up with at least
    // one role.
    if (it != role_rows.end() && !it->second->roles.empty()) {
      k.CARD_ROLES[name] =
          std::vector<std::string>(it->second->roles.begin(), it->second->roles.end());
    } else {
      k.CARD_ROLES[name] = _auto_roles(rec);
    }
  }
  for (const auto& [name, rec] : k.card_db) {
    int automatic = _auto_priority(rec);
    auto it = priority_rows.find(name);
    k.CARD_PRIORITY[name] = it != priority_rows.end() ? it->second : automatic;
  }
  return k;
}

CardKnowledge CardKnowledge::load(const common::Folders& folders) {
  return load(common::CardRecords::load(folders));
}

CardKnowledge CardKnowledge::load(std::shared_ptr<const common::CardRecords> records) {
  const auto& file = records->card_data_file();
  std::string problem;
  const json* doc = file.use("the composition engine cannot start", &problem);
  if (!doc) {
    // Tells a missing file from an unusable one: the first gets the fixed message on where to
    // place it, the second the reason reported by `use`.
    if (!file.exists()) throw CardDataError(kCardDataNotFound);
    throw CardDataError("bg_card_data.json: " + problem);
  }
  // `doc` points into data the records own. Moving the shared pointer hands that ownership on
  // without releasing it, so the reference stays valid during the build.
  return build(*doc, std::move(records));
}

std::optional<int> CardKnowledge::get_card_tier(const std::string& card_name) const {
  // `card_db` decides which cards exist here: a name outside it has no tier, whatever the shared
  // records hold.
  if (!card_db.contains(card_name)) return std::nullopt;
  const common::CardRecord* r = record(card_name);
  if (!r) return std::nullopt;
  // The order is the precedence: with `techlevel` absent, a `tier` of 3 is the answer even when
  // `tier_capital` holds another number.
  for (const auto& t : {r->techlevel, r->tier, r->tier_capital, r->tier_upper}) {
    if (t) return t;
  }
  return std::nullopt;
}

}  // namespace synergy_engine
