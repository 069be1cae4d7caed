// The card, hero and anomaly knowledge the tracker reads once at start, from the shared data
// files. Immutable after loading; a test builds its own from fixture folders or by hand.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>

#include "common/card_records.h"
#include "common/folders.h"

namespace hs_log_reader {

struct ReferenceData {
  std::unordered_map<std::string, std::string> card_id_to_name;  // _CARDID_TO_NAME
  std::unordered_map<std::string, std::string> hero_id_to_name;  // _HEROID_TO_NAME
  std::unordered_map<std::string, std::string> name_to_race;     // tribe lookup
  nlohmann::json anomaly_db = nlohmann::json::object();          // anomaly name to record

  // Runs the four loads over the shared data-file places of `folders`. Missing, unreadable or
  // malformed files pass on to the next place; the result may be empty. Never fails.
  static ReferenceData load(const common::Folders& folders);
  // The same over the card records read once at start (the anomalies from `folders`).
  static ReferenceData load(const common::Folders& folders, const common::CardRecords& records);
};

// The loads one by one, each the first non-empty result over the shared data-file places
// (common::shared_data_paths); a broken copy is passed over and named in one line.
std::unordered_map<std::string, std::string> _load_card_id_to_name(const common::Folders& f);
std::unordered_map<std::string, std::string> _load_name_to_race(const common::Folders& f);
std::unordered_map<std::string, std::string> _load_hero_id_to_name(const common::Folders& f);
// The same walks over the card records read once (the primary copies already parsed).
std::unordered_map<std::string, std::string> _load_card_id_to_name(const common::CardRecords& r);
std::unordered_map<std::string, std::string> _load_name_to_race(const common::CardRecords& r);
std::unordered_map<std::string, std::string> _load_hero_id_to_name(const common::CardRecords& r);
nlohmann::json _load_anomaly_db(const common::Folders& f);

}  // namespace hs_log_reader
