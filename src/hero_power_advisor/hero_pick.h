// Hero pick advice: each offered hero scored against the lobby's tribes through the
// compositions it favours, with smaller amounts for its hero power, armour, buddy and average
// placement, then ranked with a tag, a reason and a one-line headline.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/folders.h"

namespace hero_power_advisor {

// The hero and placement tables, loaded once; read-only afterwards, so safe on any thread.
struct HeroPickKnowledge {
  nlohmann::ordered_json hero_db = nlohmann::ordered_json::object();    // _HERO_DB: hero -> record
  nlohmann::ordered_json meta_data = nlohmann::ordered_json::object();  // _META_DATA: hero -> entry

  // Both loaders over the program's folders; missing or unusable files give empty tables.
  static HeroPickKnowledge load(const common::Folders& folders);
};

// hero_db_full.json: the first copy that is a JSON object in the search every reader of the
// file shares (common::load_shared_data_file).
nlohmann::ordered_json _load_hero_db(const common::Folders& folders);
// The `heroes` member of meta_data.json from resource/audit, resource, fallback/audit,
// fallback: the first object whose `heroes` is an object or missing.
nlohmann::ordered_json _load_meta_data(const common::Folders& folders);
// The places the placement file is looked for, in order.
std::vector<std::filesystem::path> _meta_data_paths(const common::Folders& folders);

// Points by hero power type; 5 for any other value and for a missing one.
const std::map<std::string, int>& power_type_bonus();  // _POWER_TYPE_BONUS
int _power_type_bonus(const std::string& power_type);
int _meta_placement_bonus(double avg_place);
// "STRONG", "OK", "WEAK" or "OFF_TRIBE".
std::string _tag_for_score(int score);
// The tribes the named compositions require, "Any" and unknown names adding none.
std::set<std::string> _tribes_required_for_comps(const std::vector<std::string>& comp_names);

struct ScoreComponents {
  int tribe_match_bonus = 0;
  int power_type_bonus = 0;
  int cost_penalty = 0;
  int armor_signal = 0;
  int tribeless_floor = 0;
  int buddy_bonus = 0;
  int meta_placement_bonus = 0;

  int total() const {
    return tribe_match_bonus + power_type_bonus + cost_penalty + armor_signal + tribeless_floor +
           buddy_bonus + meta_placement_bonus;
  }
  nlohmann::ordered_json to_json() const;
};

// The score record of one hero.
struct HeroScore {
  std::string hero;
  int total = 0;
  std::string tag;
  std::vector<std::string> tribe_match;        // sorted
  std::vector<std::string> favored_comps_hit;  // record order, repeats kept
  std::string power_type;
  std::string reason;
  std::string hp_text;
  std::string sequencing_note;
  std::optional<std::string> buddy;
  ScoreComponents components;
  nlohmann::ordered_json meta_data = nlohmann::ordered_json::object();
  std::vector<std::string> favored_comps_all;
  std::optional<int> cost;
  std::optional<int> armor;
  std::string buddy_text;
  bool in_db = false;

  // Every field, with `total`, as `_score_one_hero` gives it.
  nlohmann::ordered_json to_json() const;
};

struct RankedHero {
  int rank = 0;
  HeroScore score;
  // The advice entry: rank, hero, score, tag, tribe_match, favored_comps_hit, power_type,
  // reason, hp_text, sequencing_note, buddy (when any), components, meta_data.
  nlohmann::ordered_json to_json() const;
};

struct HeroPickAdvice {
  std::vector<RankedHero> ranked;
  std::string headline;
  bool tribes_known = false;

  nlohmann::ordered_json to_json() const;
};

HeroScore _score_one_hero(const HeroPickKnowledge& k, const std::string& hero_name,
                          const std::set<std::string>& active_tribes,
                          const std::optional<std::string>& anomaly = std::nullopt);

// `anomaly` is accepted for the caller's convenience and does not change the result.
HeroPickAdvice advise_hero_pick(
    const HeroPickKnowledge& k, const std::vector<std::string>& offered_heroes,
    const std::optional<std::vector<std::string>>& active_tribes = std::nullopt,
    const std::optional<std::string>& anomaly = std::nullopt);

}  // namespace hero_power_advisor
