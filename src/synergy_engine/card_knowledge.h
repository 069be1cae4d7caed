// What the composition engine knows about every minion: its raw record, gameplay tags, roles,
// priority and tavern tier. Built once from bg_card_data.json and the hand-curated override
// tables; immutable afterwards, so readers on any thread need no lock.
#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/card_records.h"
#include "common/folders.h"

namespace synergy_engine {

// Loading failed: no card data file, or one the engine cannot use. The engine cannot run
// without it, so the program stops with this message.
class CardDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kCardDataNotFound =
    "bg_card_data.json not found. Place it in the same folder as synergy_engine.";

class CardKnowledge {
 public:
  // Reads the first copy of bg_card_data.json that loads (a non-empty list) in the shared
  // data-file places and builds the maps; throws CardDataError.
  static CardKnowledge load(const common::Folders& folders);
  // Builds the maps from the shared card records (their primary copy of bg_card_data.json);
  // throws CardDataError as `load` does.
  static CardKnowledge load(std::shared_ptr<const common::CardRecords> records);
  // Builds the maps from an already parsed file (a JSON array of records); throws CardDataError.
  static CardKnowledge from_json(const nlohmann::json& records);

  // The tavern tier 1 to 7 from techlevel, tier, Tier or TIER (first whole number 1 to 7).
  std::optional<int> get_card_tier(const std::string& card_name) const;
  // The typed record of a card of `_CARD_DB`, or null.
  const common::CardRecord* record(const std::string& card_name) const {
    return records_ ? records_->find(card_name) : nullptr;
  }
  // The records the maps were built from (never null once built).
  const std::shared_ptr<const common::CardRecords>& records() const { return records_; }

  std::unordered_map<std::string, nlohmann::json> card_db;  // _CARD_DB
  std::unordered_map<std::string, std::vector<std::string>> CARD_TAGS;
  std::unordered_map<std::string, std::vector<std::string>> CARD_ROLES;
  std::unordered_map<std::string, int> CARD_PRIORITY;

 private:
  // Validates the list and builds the maps over `records`, whose primary document it is.
  static CardKnowledge build(const nlohmann::json& list,
                             std::shared_ptr<const common::CardRecords> records);

  std::shared_ptr<const common::CardRecords> records_;
};

// The first existing copy of one of the engine's data files in the places every reader of a
// shared file searches (common::find_shared_data_file). The loaders read their files with
// common::load_shared_data_file, so the engine, the combat simulator, the hero advisor and the
// overlay never read different copies of one file.
std::optional<std::filesystem::path> _find_data_file(const common::Folders& folders,
                                                     const std::string& file_name);
std::vector<std::string> _auto_tags(const nlohmann::json& record);
int _auto_priority(const nlohmann::json& record);
std::vector<std::string> _auto_roles(const nlohmann::json& record);

// The hand-curated override tables, in their given order.
struct TagOverride {
  const char* card;
  std::vector<const char*> tags;
};
struct RoleOverride {
  const char* card;
  std::vector<const char*> roles;
};
struct PriorityOverride {
  const char* card;
  int priority;
};
const std::vector<TagOverride>& manual_tag_overrides();            // _MANUAL_TAG_OVERRIDES
const std::vector<RoleOverride>& manual_role_overrides();          // _MANUAL_ROLE_OVERRIDES
const std::vector<PriorityOverride>& manual_priority_overrides();  // _MANUAL_PRIORITY_OVERRIDES

}  // namespace synergy_engine
