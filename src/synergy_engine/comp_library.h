// The fixed board plans (compositions) a player can build toward, their difficulty, variants and
// irreplaceable cards, and the hero knowledge composition scoring uses.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/folders.h"

namespace synergy_engine {

struct Composition {
  std::string name;
  std::vector<std::string> tribes_required;               // all must be in the lobby
  std::vector<std::pair<std::string, int>> requirements;  // tag word to weight, in order
  std::string plan;
};

struct SubcompVariant {
  std::string name;
  std::vector<std::string> key_cards;
  std::string plan;
  std::string difficulty;
};

// The sixteen compositions in their significant order (scoring keeps it among equal scores).
const std::vector<Composition>& COMP_LIBRARY();
// The composition with this exact name, or null.
const Composition* find_comp(const std::string& name);
// "Easy", "Medium" or "Hard"; "Medium" for a name the table lacks.
std::string comp_difficulty(const std::string& name);
const std::map<std::string, std::string>& COMP_DIFFICULTY();
const std::map<std::string, std::vector<SubcompVariant>>& SUBCOMP_VARIANTS();
const std::set<std::string>& CRITICAL_SUPPORT_CARDS();
const std::map<std::string, std::set<std::string>>& CRITICAL_SUPPORT_BY_COMP();
const std::set<std::string>& DUOS_TEAMMATE_CARDS();
const std::vector<std::string>& all_tribes();  // _ALL_TRIBES

// The hero records, from hero_db_full.json (the shared data-file places) or a built-in table of
// three.
class HeroKnowledge {
 public:
  // Throws std::runtime_error when the file exists but is not a JSON object.
  static HeroKnowledge load(const common::Folders& folders);
  static HeroKnowledge built_in();
  static HeroKnowledge from_json(const nlohmann::ordered_json& heroes);

  // The record for a name: exact, then by the loose match of normalised names; never fails.
  const nlohmann::ordered_json& get_hero_data(const std::string& hero_name) const;
  bool hero_favors_comp(const std::string& hero_name, const std::string& comp_name) const;
  int get_hero_starting_health(const std::string& hero_name) const;
  // {"CRITICAL": .., "HIGH": .., "MEDIUM": ..} health levels by starting health.
  std::map<std::string, int> get_hero_pressure_threshold(const std::string& hero_name) const;
  // Puts "[Hero - {hero}] {note}" first in the plan when the hero's note is relevant; the state
  // supplies `hero` and `_best_comp_name`.
  std::vector<std::string>& apply_hero_sequencing(const nlohmann::json& state,
                                                  std::vector<std::string>& turn_plan) const;

  nlohmann::ordered_json HERO_DB = nlohmann::ordered_json::object();
};

}  // namespace synergy_engine
