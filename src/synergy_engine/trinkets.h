// Ranking a trinket offer by recorded tier and impact and by how its text's tribes fit the lobby.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/folders.h"

namespace synergy_engine {

struct RankedTrinket {
  std::string name;
  std::string tier;
  std::string impact;
  std::vector<std::string> favored_comps;
  std::vector<std::string> tribe_refs;
  int tribe_modifier = 0;
  std::string tribe_status;
  int score = 0;
  std::string text;
  std::string reason;

  nlohmann::ordered_json to_json() const;
};

// The tribes a card text references as whole words ("Murlocs" counts), in tribe order.
std::vector<std::string> tribe_refs_of(const std::string& text);

class TrinketAdvice {
 public:
  explicit TrinketAdvice(std::optional<nlohmann::json> table) : trinket_db(std::move(table)) {}
  // The shared data-file search: the first copy that is a JSON map; a broken one is named in
  // one console line and gives no data.
  static TrinketAdvice load(const common::Folders& folders);

  // The trinkets the table has a record for, in the table's order.
  std::vector<std::string> known_trinkets() const;

  int score_trinket_tribe_fit(const std::string& name,
                              const std::vector<std::string>& tribes) const;
  std::vector<RankedTrinket> rank_trinkets_with_tribes(
      const std::vector<std::string>& names, const std::vector<std::string>& tribes) const;
  std::vector<RankedTrinket> get_trinket_advice(const nlohmann::json& state) const;

 private:
  const nlohmann::json* record(const std::string& name) const;
  std::optional<nlohmann::json> trinket_db;  // _TRINKET_DB
};

}  // namespace synergy_engine
