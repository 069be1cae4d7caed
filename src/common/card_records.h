// The shared card files, bg_card_data.json and bg_cards_truth.json, read and parsed once at start
// into immutable records that every subsystem's knowledge is built from. Loading is silent: each
// reader still names the problems it meets in its own words (SharedDataFile::use and
// first_non_empty), so the console lines are the ones each reader printed when it read the file
// itself. Immutable after construction; any thread may read it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/data_file.h"
#include "common/folders.h"

namespace common {

// One bit per tribe; kTribeAll marks a card of every tribe.
using TribeMask = uint32_t;
inline constexpr std::array<std::string_view, 10> kTribeNames = {
    "Beast",  "Demon", "Dragon", "Elemental", "Mech",
    "Murloc", "Naga",  "Pirate", "Quilboar",  "Undead"};
inline constexpr TribeMask kTribeAll = 1u << 31;

// The bit of a tribe word in any letter case ("beast", "BEAST"; "all" gives kTribeAll); 0 for
// any other word.
TribeMask tribe_bit(std::string_view word);
// The bit of a tribe word written exactly as the lobby writes it ("Beast"); 0 otherwise.
TribeMask exact_tribe_bit(std::string_view word);

// The keyword flags of a card record, as bits.
enum Keyword : uint16_t {
  kBattlecry = 1u << 0,
  kDeathrattle = 1u << 1,
  kDivineShield = 1u << 2,
  kTaunt = 1u << 3,
  kReborn = 1u << 4,
  kWindfury = 1u << 5,
  kVenomous = 1u << 6,
  kAvenge = 1u << 7,
  kRally = 1u << 8,
};

// One card of bg_card_data.json.
struct CardRecord {
  std::string name;                // `name` when it is text, else empty
  std::string card_id;             // the first non-empty text of `card_id`, `id`, `cardId`
  std::string race;                // `race` when it is text, else empty
  std::vector<std::string> races;  // the texts of `races`
  // Every tribe of the card: `races` when it is a non-empty list, else the `race` text split
  // at "_", "/" or ","; "All" gives kTribeAll.
  TribeMask tribes = 0;
  // The tribes the `race` text alone names, split at the first of "_", "/", "," it holds. A
  // text that is "Neutral", "All" (kTribeAll) or empty as a whole names no pieces; the pieces
  // that are no tribe word (capitalised, as "Neutral" inside "Neutral_Beast") are kept aside.
  TribeMask race_tribes = 0;
  std::vector<std::string> race_other_words;
  // The tavern tier under each of its spellings, each only when a whole number from 1 to 7.
  std::optional<int> tier, techlevel, tier_capital, tier_upper;  // tier, techlevel, Tier, TIER
  double atk = 0, health = 0;                                    // numbers; 0 when missing
  uint16_t keywords = 0;                                         // Keyword bits of the truthy flags
  bool timewarped = false;
  const nlohmann::json* raw = nullptr;  // the record as read, owned by its CardRecords

  bool has(Keyword k) const { return (keywords & k) != 0; }
};

// One card of bg_cards_truth.json's `cards` list.
struct TruthCard {
  std::string name;
  std::string card_id;
  std::string type;                 // "MINION", "HERO", ...
  std::vector<std::string> tribes;  // the texts of `tribes`
  std::string tribe;                // `tribe` when it is text
  bool is_pool_minion = false;      // truthy
  const nlohmann::json* raw = nullptr;
};

// One copy of a data file looked at by the shared search.
struct DataCopy {
  std::filesystem::path path;
  std::string problem;  // why it could not be read or parsed; empty when it parsed or is absent
  std::shared_ptr<const nlohmann::json> doc;  // the parsed document, of any shape, or null
};

// A shared data file as the search every reader of it uses found it: the copies in search order
// up to the first whose top level has `shape` (the primary copy). Readers that need a copy of
// that shape take the primary; readers with rules of their own walk the copies (and read the
// places past the primary only when they must).
class SharedDataFile {
 public:
  SharedDataFile() = default;
  static SharedDataFile read(const Folders& folders, std::string_view file_name, JsonShape shape);
  // A file that is already parsed (a test's fixture, the learned cards merged in): the primary
  // copy whatever its shape, its readers judging it.
  static SharedDataFile from_document(std::string_view file_name, nlohmann::json doc,
                                      JsonShape shape);

  // The primary copy's document, or null.
  const nlohmann::json* document() const;
  // The primary copy's path, or null.
  const std::filesystem::path* path() const;
  // Whether something by the file's name exists at one of the places, broken or not.
  bool exists() const;

  // The primary copy as load_shared_data_file gives it: broken copies before it are named in
  // one line each with the copy read instead; without one, the first broken copy is named with
  // `consequence` and `problem` (when given) receives its problem. Null when there is none.
  const nlohmann::json* use(std::string_view consequence, std::string* problem = nullptr) const;

  // The first non-empty result of `take` over the copies in search order (every parsed copy,
  // whatever its shape; the places past the primary are read now). A broken copy before the one
  // used is named with it; when none yields anything, the first broken copy is named with
  // `consequence`.
  template <typename Table>
  Table first_non_empty(std::string_view consequence,
                        const std::function<Table(const nlohmann::json&)>& take) const {
    std::vector<std::pair<std::filesystem::path, std::string>> broken;
    for (size_t i = 0; i < places_.size(); ++i) {
      std::shared_ptr<const nlohmann::json> doc;
      if (i < copies_.size()) {
        doc = copies_[i].doc;
        if (!doc && !copies_[i].problem.empty())
          broken.emplace_back(places_[i], copies_[i].problem);
      } else {
        std::string problem;
        auto parsed = parse_data_copy(places_[i], JsonShape::kAny, problem);
        if (parsed) doc = std::make_shared<const nlohmann::json>(std::move(*parsed));
        if (!doc && !problem.empty()) broken.emplace_back(places_[i], problem);
      }
      if (!doc) continue;
      Table t = take(*doc);
      if (t.empty()) continue;
      report_broken_before(broken, places_[i]);
      return t;
    }
    if (!broken.empty()) report_data_problem(file_name_, broken.front().second, consequence);
    return {};
  }

  const std::string& file_name() const { return file_name_; }

 private:
  void report_broken_before(const std::vector<std::pair<std::filesystem::path, std::string>>& b,
                            const std::filesystem::path& used) const;

  std::string file_name_;
  JsonShape shape_ = JsonShape::kAny;
  std::vector<std::filesystem::path> places_;
  std::vector<DataCopy> copies_;  // places_[0 .. primary], or every place without a primary
  std::optional<size_t> primary_;
};

// The audit copy of the truth file (the resource folder's audit/bg_cards_truth.json), read once.
struct AuditCopy {
  static AuditCopy read(const Folders& folders);

  std::filesystem::path path;
  bool exists = false;
  std::shared_ptr<const nlohmann::json> doc;  // null when it does not parse
};

class CardRecords {
 public:
  // Reads bg_card_data.json (primary copy: a non-empty list or map) and bg_cards_truth.json
  // (primary copy: a map) by the shared search, and the audit copy of the truth file. Never
  // fails and prints nothing.
  static std::shared_ptr<const CardRecords> load(const Folders& folders);
  // Records from documents already parsed: a card data list (or name-keyed map), a truth
  // document (absent: none), an audit truth document (absent: none).
  static std::shared_ptr<const CardRecords> from_json(
      nlohmann::json card_data, std::optional<nlohmann::json> truth = std::nullopt,
      std::optional<nlohmann::json> audit_truth = std::nullopt);

  const SharedDataFile& card_data_file() const { return card_data_; }
  const SharedDataFile& truth_file() const { return truth_; }
  const AuditCopy& audit_truth() const { return audit_; }

  // The records of the card data's primary copy, in file order: the list's objects, or the
  // map's member values that are objects.
  const std::vector<CardRecord>& records() const { return records_; }
  // Whether the primary copy is a list (the form the composition engine needs).
  bool card_data_is_list() const { return card_data_is_list_; }
  // The record of a name (a later record of the same name wins), or null.
  const CardRecord* find(std::string_view name) const;

  // The cards of the truth file's primary copy, in file order (objects only).
  const std::vector<TruthCard>& truth_cards() const { return truth_cards_; }

 private:
  SharedDataFile card_data_;
  SharedDataFile truth_;
  AuditCopy audit_;
  std::vector<CardRecord> records_;
  bool card_data_is_list_ = false;
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, size_t, NameHash, std::equal_to<>> by_name_;
  std::vector<TruthCard> truth_cards_;

  void index();
};

// The typed record of one card data object.
CardRecord card_record_of(const nlohmann::json& rec);
// The records of a parsed card data document (a list, or a name-keyed map).
std::vector<CardRecord> card_records_of(const nlohmann::json& doc);
// The cards of a parsed truth document ({"cards": [...]}); empty for any other shape.
std::vector<TruthCard> truth_cards_of(const nlohmann::json& doc);

}  // namespace common
