// Loading the shared card, hero and anomaly files for the tracker.
#include "hs_log_reader/reference_data.h"

#include <functional>

#include "common/card_records.h"
#include "common/data_file.h"
#include "common/data_search.h"
#include "common/json_read.h"

namespace hs_log_reader {

namespace {

using Table = std::unordered_map<std::string, std::string>;

// The typed records of one copy of the card data: the shared ones for the copy they were built
// from, else built now (a copy past the primary, read only when the primary yields nothing).
const std::vector<common::CardRecord>& records_of(const common::CardRecords& records,
                                                  const nlohmann::json& doc,
                                                  std::vector<common::CardRecord>& scratch) {
  if (&doc == records.card_data_file().document()) return records.records();
  scratch = common::card_records_of(doc);
  return scratch;
}

const std::vector<common::TruthCard>& truth_of(const common::CardRecords& records,
                                               const nlohmann::json& doc,
                                               std::vector<common::TruthCard>& scratch) {
  if (&doc == records.truth_file().document()) return records.truth_cards();
  scratch = common::truth_cards_of(doc);
  return scratch;
}

}  // namespace

Table _load_card_id_to_name(const common::Folders& folders) {
  return _load_card_id_to_name(*common::CardRecords::load(folders));
}

Table _load_name_to_race(const common::Folders& folders) {
  return _load_name_to_race(*common::CardRecords::load(folders));
}

Table _load_hero_id_to_name(const common::Folders& folders) {
  return _load_hero_id_to_name(*common::CardRecords::load(folders));
}

Table _load_card_id_to_name(const common::CardRecords& records) {
  return records.card_data_file().first_non_empty<Table>(
      "the log tracker names cards as the log prints them", [&](const nlohmann::json& doc) {
        Table t;
        std::vector<common::CardRecord> scratch;
        for (const auto& r : records_of(records, doc, scratch)) {
          if (!r.card_id.empty() && !r.name.empty()) t[r.card_id] = r.name;
        }
        return t;
      });
}

Table _load_name_to_race(const common::CardRecords& records) {
  return records.card_data_file().first_non_empty<Table>(
      "the log tracker reads lobby tribes from the lobby tags only",
      [&](const nlohmann::json& doc) {
        Table t;
        if (!doc.is_array()) return t;
        std::vector<common::CardRecord> scratch;
        for (const auto& r : records_of(records, doc, scratch)) {
          if (!r.name.empty() && !r.race.empty()) t[r.name] = r.race;
        }
        return t;
      });
}

Table _load_hero_id_to_name(const common::CardRecords& records) {
  return records.truth_file().first_non_empty<Table>(
      "the log tracker names heroes as the log prints them", [&](const nlohmann::json& doc) {
        Table t;
        std::vector<common::TruthCard> scratch;
        for (const auto& c : truth_of(records, doc, scratch)) {
          if (c.type != "HERO") continue;
          if (!c.card_id.empty() && !c.name.empty()) t[c.card_id] = c.name;
        }
        return t;
      });
}

nlohmann::json _load_anomaly_db(const common::Folders& folders) {
  std::vector<std::pair<std::filesystem::path, std::string>> broken;
  for (const auto& path : common::shared_data_paths("anomaly_db.json", folders)) {
    std::string problem;
    auto doc = common::parse_data_copy(path, common::JsonShape::kAny, problem);
    if (!doc) {
      if (!problem.empty()) broken.emplace_back(path, problem);
      continue;
    }
    if (doc->is_object() && !doc->empty()) {
      for (const auto& [bp, why] : broken) {
        common::report_data_problem("anomaly_db.json", bp.string() + ": " + why,
                                    "reading " + path.string() + " instead");
      }
      return *doc;
    }
  }
  if (!broken.empty()) {
    common::report_data_problem("anomaly_db.json", broken.front().second,
                                "anomalies show without their text");
  }
  return nlohmann::json::object();
}

ReferenceData ReferenceData::load(const common::Folders& folders) {
  return load(folders, *common::CardRecords::load(folders));
}

ReferenceData ReferenceData::load(const common::Folders& folders,
                                  const common::CardRecords& records) {
  ReferenceData d;
  d.card_id_to_name = _load_card_id_to_name(records);
  d.hero_id_to_name = _load_hero_id_to_name(records);
  d.name_to_race = _load_name_to_race(records);
  d.anomaly_db = _load_anomaly_db(folders);
  return d;
}

}  // namespace hs_log_reader
