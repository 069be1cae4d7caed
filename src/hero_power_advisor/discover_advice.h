// Advice for an open discover: which scorer ranks the offer (by the kind of discover, or by the
// hero whose power makes it), the panel's header and subtitle, and the ranked choices.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "synergy_engine/discover_ranking.h"
#include "synergy_engine/grading.h"

namespace hero_power_advisor {

using synergy_engine::RankedChoice;

// Hero name to the kind of discover its hero power makes; heroes not listed are "generic".
const std::map<std::string, std::string>& HERO_POWER_TYPES();
// Hero name to its hero power's name, the subtitle of a hero power discover.
const std::map<std::string, std::string>& hero_power_names();  // _HERO_POWER_NAMES

// The hero's kind; "generic" for an empty or unlisted name.
std::string get_hero_power_type(const std::string& hero_name);
// The hero power's name; "Hero Power" for an unlisted hero, empty text for an empty name.
std::string _hero_power_name(const std::string& hero);

// A scorer ranks the offer for the composition (may be empty) and tier through the engine's
// discover classification; some then give the ungraded ("none") choices a reason of their own.
using Scorer = std::vector<RankedChoice> (*)(const synergy_engine::Grader&,
                                             const std::vector<std::string>& choices,
                                             const std::string& comp, std::optional<int> tier);

std::vector<RankedChoice> _score_minion_discover(const synergy_engine::Grader& g,
                                                 const std::vector<std::string>& choices,
                                                 const std::string& comp, std::optional<int> tier);
std::vector<RankedChoice> _score_timewarp(const synergy_engine::Grader& g,
                                          const std::vector<std::string>& choices,
                                          const std::string& comp, std::optional<int> tier);
std::vector<RankedChoice> _score_secret_discover(const synergy_engine::Grader& g,
                                                 const std::vector<std::string>& choices,
                                                 const std::string& comp, std::optional<int> tier);
std::vector<RankedChoice> _score_spell_discover(const synergy_engine::Grader& g,
                                                const std::vector<std::string>& choices,
                                                const std::string& comp, std::optional<int> tier);
std::vector<RankedChoice> _score_quest_reward(const synergy_engine::Grader& g,
                                              const std::vector<std::string>& choices,
                                              const std::string& comp, std::optional<int> tier);
std::vector<RankedChoice> _score_trinket(const synergy_engine::Grader& g,
                                         const std::vector<std::string>& choices,
                                         const std::string& comp, std::optional<int> tier);

// Discover kind to its scorer; kinds not listed use the minion scorer.
const std::map<std::string, Scorer>& dispatch();  // _DISPATCH
// The scorer of a discover kind; the minion scorer for a kind without one of its own.
Scorer _scorer_for_kind(const std::string& kind);

struct DiscoverAdvice {
  std::string header;
  std::string subtitle;
  std::vector<RankedChoice> choices;  // best first
  std::string headline;

  nlohmann::ordered_json to_json() const;
};

nlohmann::ordered_json to_json(const RankedChoice& c);

// Reads `hero`, `locked_comp` (else `best_comp`) and `tavern_tier` (an integer, else absent)
// from the state. `source` is "hero_power", "trinket", "spell", "quest_reward",
// "triple_reward", "auto" or anything else (a plain discover). Never fails.
DiscoverAdvice advise_discover(const synergy_engine::Grader& g, const nlohmann::json& state,
                               const std::vector<std::string>& choices,
                               const std::string& source = "auto");

}  // namespace hero_power_advisor
