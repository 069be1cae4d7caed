// Reading the shared card files once, and the typed records built from them.
#include "common/card_records.h"

#include <cctype>
#include <system_error>

#include "common/data_search.h"
#include "common/json_read.h"
#include "common/text.h"

namespace common {

namespace {

using json = nlohmann::json;

// Folds only the ASCII letters A to Z, so the result does not depend on the locale and any other
// byte must match exactly. The length check comes first because the loop indexes both texts by one
// counter.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A piece of a tribe text as the lobby writes tribes: blanks and tabs trimmed, the first letter
// upper case and the rest lower case.
std::string capitalised(std::string_view s) {
  // For a piece of blanks only, or an empty one, both searches give npos; the test on `b` then
  // yields an empty word instead of calling substr with npos.
  size_t b = s.find_first_not_of(" \t");
  size_t e = s.find_last_not_of(" \t");
  std::string out =
      b == std::string_view::npos ? std::string() : std::string(s.substr(b, e - b + 1));
  for (size_t i = 0; i < out.size(); ++i) {
    // The cast to unsigned char is needed because toupper and tolower are undefined for negative
    // char values. " BEAST " becomes "Beast".
    out[i] = i == 0 ? static_cast<char>(std::toupper(static_cast<unsigned char>(out[i])))
                    : static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
  }
  return out;
}

std::optional<int> tier_member(const json& rec, const char* key) {
  auto it = rec.find(key);
  // A tier written as 3.0 or "3" is not an integer in JSON terms and gives no tier.
  if (it == rec.end() || !it->is_number_integer()) return std::nullopt;
  auto v = it->get<int64_t>();
  // The range is tested on the 64-bit value before narrowing: 4294967299 is rejected here, while
  // cast to int first it could pass as 3.
  if (v < 1 || v > 7) return std::nullopt;
  return static_cast<int>(v);
}

double number_member(const json& rec, const char* key) {
  auto it = rec.find(key);
  return (it != rec.end() && it->is_number()) ? it->get<double>() : 0.0;
}

// card_record_of sets keyword bits from this table alone, so a new Keyword needs a row here to be
// read from a record.
constexpr std::pair<const char*, Keyword> kKeywordFlags[] = {
    {"battlecry", kBattlecry}, {"deathrattle", kDeathrattle}, {"divine_shield", kDivineShield},
    {"taunt", kTaunt},         {"reborn", kReborn},           {"windfury", kWindfury},
    {"venomous", kVenomous},   {"avenge", kAvenge},           {"rally", kRally}};

// The race text's pieces: split at the first of "_", "/", "," that it holds.
void split_race(CardRecord& r) {
  const std::string& text = r.race;
  if (text.empty() || equal_ignoring_case(text, "neutral")) return;
  if (equal_ignoring_case(text, "all")) {
    r.race_tribes = kTribeAll;
    return;
  }
  char sep = 0;
  // The separator is chosen by this order, not by which comes first in the text:
  // "Beast/Demon_Mech" splits at "_" into "Beast/demon", kept as an other word, and "Mech".
  for (char c : {'_', '/', ','}) {
    if (text.find(c) != std::string::npos) {
      sep = c;
      break;
    }
  }
  auto piece = [&](std::string_view p) {
    std::string word = capitalised(p);
    // Capitalising first lets the exact match accept any letter case. "All" as one piece among
    // several has no exact bit, so it lands in the other words and card_record_of resolves it
    // later.
    if (TribeMask bit = exact_tribe_bit(word)) {
      r.race_tribes |= bit;
    } else {
      r.race_other_words.push_back(std::move(word));
    }
  };
  if (!sep) {
    piece(text);
    return;
  }
  size_t start = 0;
  while (true) {
    size_t at = text.find(sep, start);
    // The last piece runs to the end of the text and is handled before the loop leaves, so
    // "Beast_" gives "Beast" and then an empty other word.
    piece(std::string_view(text).substr(start,
                                        at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
}

}  // namespace

TribeMask tribe_bit(std::string_view word) {
  for (size_t i = 0; i < kTribeNames.size(); ++i) {
    // A tribe's bit is its position in kTribeNames, so "Demon" at index 1 gives 2; reordering the
    // names changes every mask. "All" sets bit 31 alone, so a test for one tribe must check
    // kTribeAll as well.
    if (equal_ignoring_case(word, kTribeNames[i])) return TribeMask{1} << i;
  }
  return equal_ignoring_case(word, "all") ? kTribeAll : 0;
}

TribeMask exact_tribe_bit(std::string_view word) {
  for (size_t i = 0; i < kTribeNames.size(); ++i) {
    if (word == kTribeNames[i]) return TribeMask{1} << i;
  }
  return 0;
}

CardRecord card_record_of(const json& rec) {
  CardRecord r;
  // Borrowed, not copied: the document holding `rec` must outlive the record. It is set before the
  // object check, so even an otherwise empty record points at its source.
  r.raw = &rec;
  if (!rec.is_object()) return r;
  r.name = json_text(rec, "name");
  for (const char* key : {"card_id", "id", "cardId"}) {
    r.card_id = json_text(rec, key);
    if (!r.card_id.empty()) break;
  }
  r.race = json_text(rec, "race");
  r.races = json_texts(rec, "races");
  // Needs `race` filled in, and must run before the fallback below reads the tribes and other
  // words it produces.
  split_race(r);
  // The test looks at the raw list, not at the words found in it: a non-empty `races` without a
  // single tribe word leaves `tribes` at 0 and does not fall back to `race`.
  if (auto it = rec.find("races"); it != rec.end() && it->is_array() && !it->empty()) {
    for (const auto& w : r.races) r.tribes |= tribe_bit(w);
  } else {
    r.tribes = r.race_tribes;
    for (const auto& w : r.race_other_words) r.tribes |= tribe_bit(w);
  }
  // The four spellings stay apart and no precedence is applied here; a reader that wants one tier
  // has to choose among them.
  r.tier = tier_member(rec, "tier");
  r.techlevel = tier_member(rec, "techlevel");
  r.tier_capital = tier_member(rec, "Tier");
  r.tier_upper = tier_member(rec, "TIER");
  r.atk = number_member(rec, "atk");
  r.health = number_member(rec, "health");
  for (const auto& [flag, bit] : kKeywordFlags) {
    if (json_flag(rec, flag)) r.keywords |= bit;
  }
  r.timewarped = json_flag(rec, "timewarped");
  return r;
}

std::vector<CardRecord> card_records_of(const json& doc) {
  std::vector<CardRecord> out;
  if (doc.is_array()) {
    for (const auto& rec : doc) {
      // Entries that are not objects are skipped, so a record's index can differ from its position
      // in the list.
      if (rec.is_object()) out.push_back(card_record_of(rec));
    }
  } else if (doc.is_object()) {
    // The map key is not used: the name comes from the record's own `name` member. nlohmann::json
    // keeps object keys sorted, so records come out in key order, which also decides which
    // duplicate name index() keeps.
    for (const auto& [key, rec] : doc.items()) {
      if (rec.is_object()) out.push_back(card_record_of(rec));
    }
  }
  return out;
}

std::vector<TruthCard> truth_cards_of(const json& doc) {
  std::vector<TruthCard> out;
  if (!doc.is_object()) return out;
  auto cards = doc.find("cards");
  if (cards == doc.end() || !cards->is_array()) return out;
  for (const auto& c : *cards) {
    if (!c.is_object()) continue;
    TruthCard t;
    t.raw = &c;
    t.name = json_text(c, "name");
    t.card_id = json_text(c, "card_id");
    t.type = json_text(c, "type");
    t.tribes = json_texts(c, "tribes");
    t.tribe = json_text(c, "tribe");
    // The contains check must come first, since operator[] on a const json object is undefined for
    // a missing key.
    t.is_pool_minion = c.contains("is_pool_minion") && json_truthy(c["is_pool_minion"]);
    out.push_back(std::move(t));
  }
  return out;
}

SharedDataFile SharedDataFile::read(const Folders& folders, std::string_view file_name,
                                    JsonShape shape) {
  SharedDataFile f;
  f.file_name_ = std::string(file_name);
  f.shape_ = shape;
  f.places_ = shared_data_paths(file_name, folders);
  for (const auto& p : f.places_) {
    DataCopy c;
    c.path = p;
    // Parsed with kAny so that a copy of the wrong shape still keeps its document; first_non_empty
    // offers such copies to its reader, and use() works out the shape problem again.
    auto doc = parse_data_copy(p, JsonShape::kAny, c.problem);
    if (doc) c.doc = std::make_shared<const json>(std::move(*doc));
    // Worked out before `c` is moved into the list, because the move empties `c.doc`.
    const bool primary = c.doc && shape_problem(*c.doc, shape).empty();
    f.copies_.push_back(std::move(c));
    if (primary) {
      // Stopping here leaves copies_ shorter than places_: with three places and the second one
      // fitting, copies_ holds two and primary_ is 1. first_non_empty reads the third only if it
      // gets that far.
      f.primary_ = f.copies_.size() - 1;
      break;
    }
  }
  return f;
}

SharedDataFile SharedDataFile::from_document(std::string_view file_name, json doc,
                                             JsonShape shape) {
  SharedDataFile f;
  f.file_name_ = std::string(file_name);
  f.shape_ = shape;
  // One place matched by one copy, so first_non_empty finds the document in memory and never opens
  // a file of this name.
  f.places_ = {std::filesystem::path(std::string(file_name))};
  DataCopy c;
  c.path = f.places_.front();
  c.doc = std::make_shared<const json>(std::move(doc));
  // A document handed in is the file, whatever its shape: its readers judge it.
  f.primary_ = 0;
  f.copies_.push_back(std::move(c));
  return f;
}

const json* SharedDataFile::document() const {
  return primary_ ? copies_[*primary_].doc.get() : nullptr;
}

const std::filesystem::path* SharedDataFile::path() const {
  return primary_ ? &copies_[*primary_].path : nullptr;
}

bool SharedDataFile::exists() const {
  if (primary_) return true;
  // An absent copy has neither a document nor a problem; either one means that something was found
  // there.
  for (const auto& c : copies_) {
    if (c.doc || !c.problem.empty()) return true;
  }
  return false;
}

void SharedDataFile::report_broken_before(
    const std::vector<std::pair<std::filesystem::path, std::string>>& broken,
    const std::filesystem::path& used) const {
  for (const auto& [bp, why] : broken) {
    report_data_problem(file_name_, bp.string() + ": " + why,
                        "reading " + used.string() + " instead");
  }
}

const json* SharedDataFile::use(std::string_view consequence, std::string* problem) const {
  // The copies before the primary are broken for this shape: unreadable, not JSON, or of
  // another shape.
  std::vector<std::pair<std::filesystem::path, std::string>> broken;
  for (const auto& c : copies_) {
    // Compared by address, so `c` must stay a reference. The primary is returned without a shape
    // check, which matters for from_document, where it may have any shape.
    if (primary_ && &c == &copies_[*primary_]) {
      report_broken_before(broken, c.path);
      return c.doc.get();
    }
    // A stored problem covers only reading and parsing, so a parsed copy is judged by its shape
    // here. An absent copy gives an empty text and is not counted as broken.
    std::string why = c.doc ? shape_problem(*c.doc, shape_) : c.problem;
    if (!why.empty()) broken.emplace_back(c.path, why);
  }
  if (!broken.empty()) {
    // Only the first broken copy is reported. When every copy is merely absent, nothing is printed
    // and `problem` keeps its old value.
    report_data_problem(file_name_, broken.front().second, consequence);
    if (problem) *problem = broken.front().second;
  }
  return nullptr;
}

AuditCopy AuditCopy::read(const Folders& folders) {
  AuditCopy a;
  a.path = search_paths(PlaceList::kAuditCopy, "bg_cards_truth.json", folders).front();
  // With an error code, a file system error makes exists() return false instead of throwing.
  std::error_code ec;
  a.exists = std::filesystem::exists(a.path, ec);
  if (a.exists) {
    // A file that does not parse leaves `exists` true and `doc` null, which tells a broken copy
    // from an absent one.
    if (auto doc = read_json_file(a.path)) a.doc = std::make_shared<const json>(std::move(*doc));
  }
  return a;
}

std::shared_ptr<const CardRecords> CardRecords::load(const Folders& folders) {
  auto r = std::make_shared<CardRecords>();
  r->card_data_ = SharedDataFile::read(folders, "bg_card_data.json", JsonShape::kFilled);
  r->truth_ = SharedDataFile::read(folders, "bg_cards_truth.json", JsonShape::kObject);
  r->audit_ = AuditCopy::read(folders);
  // Must follow the reads, since it builds the records from the primary documents. Their `raw`
  // pointers stay valid because the shared files hold those documents by shared_ptr.
  r->index();
  return r;
}

std::shared_ptr<const CardRecords> CardRecords::from_json(json card_data, std::optional<json> truth,
                                                          std::optional<json> audit_truth) {
  auto r = std::make_shared<CardRecords>();
  r->card_data_ =
      SharedDataFile::from_document("bg_card_data.json", std::move(card_data), JsonShape::kFilled);
  if (truth) {
    r->truth_ =
        SharedDataFile::from_document("bg_cards_truth.json", std::move(*truth), JsonShape::kObject);
  } else {
    // An absent truth becomes a JSON null document, from which truth_cards_of gives an empty list.
    r->truth_ = SharedDataFile::from_document("bg_cards_truth.json", json(), JsonShape::kObject);
  }
  // Only a label here: the path is not opened, and `exists` follows from whether a document was
  // passed.
  r->audit_.path = "audit/bg_cards_truth.json";
  if (audit_truth) {
    r->audit_.exists = true;
    r->audit_.doc = std::make_shared<const json>(std::move(*audit_truth));
  }
  r->index();
  return r;
}

void CardRecords::index() {
  if (const json* doc = card_data_.document()) {
    records_ = card_records_of(*doc);
    card_data_is_list_ = doc->is_array();
  }
  // Assignment lets a later record replace an earlier one of the same name, though both stay in
  // records_. Records without a name share the empty key.
  for (size_t i = 0; i < records_.size(); ++i) by_name_[records_[i].name] = i;
  if (const json* doc = truth_.document()) truth_cards_ = truth_cards_of(*doc);
}

const CardRecord* CardRecords::find(std::string_view name) const {
  // NameHash and equal_to<> are transparent, so the lookup takes the view without building a
  // string. The match is case-sensitive.
  auto it = by_name_.find(name);
  return it == by_name_.end() ? nullptr : &records_[it->second];
}

}  // namespace common
