// What one blood gem is worth now, played from the board and from the hand.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "common/folders.h"

namespace synergy_engine {

struct GemValue {
  int atk = 1;
  int hp = 1;
  int base_atk = 1;
  int base_hp = 1;
  std::vector<std::string> replacements;
  std::vector<std::tuple<std::string, int, int>> additives;
  std::vector<std::tuple<std::string, int, int, std::string>> trinket_bonus;
  std::string ceiling_note;
};

class BloodGemAdvice {
 public:
  explicit BloodGemAdvice(std::optional<nlohmann::json> table) : blood_gem_db(std::move(table)) {}
  // The first copy that is a JSON map in the shared data-file places; absent when none loads.
  static BloodGemAdvice load(const common::Folders& folders);

  GemValue calculate_blood_gem_value(const std::vector<std::string>& board,
                                     const std::vector<std::string>& active_trinkets = {},
                                     bool hand_played = false, bool avenge_active = true,
                                     bool dr_recently_triggered = false) const;
  std::vector<std::string> get_blood_gem_advice(const nlohmann::json& state) const;

 private:
  std::optional<nlohmann::json> blood_gem_db;  // _BLOOD_GEM_DB
};

}  // namespace synergy_engine
