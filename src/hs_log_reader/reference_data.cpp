// Loading the shared card, hero and anomaly files for the tracker.
#include "hs_log_reader/reference_data.h"

#include <functional>

#include "common/data_file.h"
#include "common/data_search.h"
#include "common/json_read.h"

namespace hs_log_reader {

namespace {

using Table = std::unordered_map<std::string, std::string>;

// The first place whose file yields a non-empty table, over the places every reader of the
// shared files searches. A copy that is present but broken is passed over and named in one
// line: with the copy used instead, or with `consequence` when none yields anything.
Table first_non_empty(const common::Folders& folders, std::string_view file,
                      std::string_view consequence,
                      const std::function<Table(const nlohmann::json&)>& take) {
  std::vector<std::pair<std::filesystem::path, std::string>> broken;
  for (const auto& path : common::shared_data_paths(file, folders)) {
    std::string problem;
    auto doc = common::parse_data_copy(path, common::JsonShape::kAny, problem);
    if (!doc) {
      if (!problem.empty()) broken.emplace_back(path, problem);
      continue;
    }
    Table t = take(*doc);
    if (t.empty()) continue;
    for (const auto& [bp, why] : broken) {
      common::report_data_problem(file, bp.string() + ": " + why,
                                  "reading " + path.string() + " instead");
    }
    return t;
  }
  if (!broken.empty()) common::report_data_problem(file, broken.front().second, consequence);
  return {};
}

}  // namespace

Table _load_card_id_to_name(const common::Folders& folders) {
  return first_non_empty(folders, "bg_card_data.json",
                         "the log tracker names cards as the log prints them",
                         [](const nlohmann::json& doc) {
                           Table t;
                           auto take = [&](const nlohmann::json& rec) {
                             if (!rec.is_object()) return;
                             std::string id = common::json_text(rec, "card_id");
                             if (id.empty()) id = common::json_text(rec, "id");
                             if (id.empty()) id = common::json_text(rec, "cardId");
                             std::string name = common::json_text(rec, "name");
                             if (!id.empty() && !name.empty()) t[id] = name;
                           };
                           if (doc.is_array()) {
                             for (const auto& rec : doc) take(rec);
                           } else if (doc.is_object()) {
                             for (const auto& [key, rec] : doc.items()) take(rec);
                           }
                           return t;
                         });
}

Table _load_name_to_race(const common::Folders& folders) {
  return first_non_empty(folders, "bg_card_data.json",
                         "the log tracker reads lobby tribes from the lobby tags only",
                         [](const nlohmann::json& doc) {
                           Table t;
                           if (!doc.is_array()) return t;
                           for (const auto& rec : doc) {
                             if (!rec.is_object()) continue;
                             std::string name = common::json_text(rec, "name");
                             std::string race = common::json_text(rec, "race");
                             if (!name.empty() && !race.empty()) t[name] = race;
                           }
                           return t;
                         });
}

Table _load_hero_id_to_name(const common::Folders& folders) {
  return first_non_empty(folders, "bg_cards_truth.json",
                         "the log tracker names heroes as the log prints them",
                         [](const nlohmann::json& doc) {
                           Table t;
                           if (!doc.is_object()) return t;
                           auto cards = doc.find("cards");
                           if (cards == doc.end() || !cards->is_array()) return t;
                           for (const auto& c : *cards) {
                             if (!c.is_object() || common::json_text(c, "type") != "HERO") continue;
                             std::string id = common::json_text(c, "card_id");
                             std::string name = common::json_text(c, "name");
                             if (!id.empty() && !name.empty()) t[id] = name;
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
  ReferenceData d;
  d.card_id_to_name = _load_card_id_to_name(folders);
  d.hero_id_to_name = _load_hero_id_to_name(folders);
  d.name_to_race = _load_name_to_race(folders);
  d.anomaly_db = _load_anomaly_db(folders);
  return d;
}

}  // namespace hs_log_reader
