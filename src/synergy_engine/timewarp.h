// Timewarp advice: the strongest Timewarped cards for the best composition around a visit.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "synergy_engine/engine.h"

namespace synergy_engine {

inline constexpr int card_type_minion = 4;    // _CARD_TYPE_MINION
inline constexpr int card_type_spell = 5;     // _CARD_TYPE_SPELL
inline constexpr int card_type_trinket = 42;  // _CARD_TYPE_TRINKET

struct TimewarpPick {
  std::string name;
  int atk = 0;
  int health = 0;
  std::string text;        // the first 90 characters
  std::string type_label;  // "minion", "spell", "trinket" or "?"
  int _score = 0;          // attack plus health
};

class TimewarpAdvice {
 public:
  explicit TimewarpAdvice(nlohmann::ordered_json table) : timewarped_db(std::move(table)) {}
  // The first copy that is a JSON map in the shared data-file places; an empty map when none
  // loads.
  static TimewarpAdvice load(const common::Folders& folders);

  std::vector<TimewarpPick> get_timewarped_picks_for_comp(
      const std::string& comp, std::optional<int> card_type = std::nullopt, int top_n = 5) const;
  std::vector<std::string> get_timewarp_advice(const Engine& e, const nlohmann::json& state) const;

 private:
  nlohmann::ordered_json timewarped_db;  // _TIMEWARPED_DB
};

}  // namespace synergy_engine
