// Discover advice: the hero power kinds and names, the scorers by kind, and the panel texts
// by source.
#include "hero_power_advisor/discover_advice.h"

#include "common/json_read.h"

namespace hero_power_advisor {

namespace se = synergy_engine;

// The kinds are the keys that `_scorer_for_kind` looks up, but not each of them has a scorer
// there: "coin_passive", "combat_discover", "swap_stats", "coin_econ" and "pirate_refresh" fall
// back to the minion scorer. Being listed at all still matters, because `advise_discover` takes a
// kind other than "generic" as the sign of a hero power discover. Names are matched exactly, which
// is why "A. F. Kay" and "A.F. Kay" both have a row.
const std::map<std::string, std::string>& HERO_POWER_TYPES() {
  // A function-local static is built on the first call, and the language makes that safe across
  // threads. The reference handed out stays valid while the program runs.
  static const std::map<std::string, std::string> table = {
      {"Edwin VanCleef", "secret_discover"},
      {"Edwin, Defias Kingpin", "secret_discover"},
      {"Reno Jackson", "spell_discover"},
      {"Dungar", "spell_discover"},
      {"Sire Denathrius", "quest_reward_discover"},
      {"Morchie", "timewarp_discover"},
      {"Murozond", "timewarp_discover"},
      {"A. F. Kay", "minion_discover_t3"},
      {"A.F. Kay", "minion_discover_t3"},
      {"Tess Greymane", "minion_discover_opponent"},
      {"Aranna Starseeker", "minion_discover_refresh"},
      {"Skycap'n Kragg", "minion_discover_kragg"},
      {"Forest Warden Omu", "coin_passive"},
      {"Lord Barov", "combat_discover"},
      {"Vol'jin", "swap_stats"},
      {"Trade Prince Gallywix", "coin_econ"},
      {"Dead Hand Patches", "pirate_refresh"},
      {"Patches the Pirate", "pirate_refresh"},
  };
  return table;
}

// Holds the same hero names as `HERO_POWER_TYPES()`, and the two must be extended together. A hero
// missing here gets the subtitle "Hero Power"; one missing there is taken for a triple reward when
// the source is "auto".
const std::map<std::string, std::string>& hero_power_names() {
  static const std::map<std::string, std::string> table = {
      {"Edwin VanCleef", "Prestidigitation"},
      {"Edwin, Defias Kingpin", "Prestidigitation"},
      {"Reno Jackson", "Dungar's Gryphon"},
      {"Dungar", "Dungar's Gryphon"},
      {"Sire Denathrius", "Sinfall"},
      {"Morchie", "Timewarp"},
      {"Murozond", "Temporal Tap"},
      {"A. F. Kay", "Procrastinate"},
      {"A.F. Kay", "Procrastinate"},
      {"Tess Greymane", "Disguise"},
      {"Aranna Starseeker", "Demon Hunting"},
      {"Skycap'n Kragg", "Parrrley"},
      {"Forest Warden Omu", "Spirit Fox"},
      {"Lord Barov", "Wager"},
      {"Vol'jin", "Spirit Swap"},
      {"Trade Prince Gallywix", "Smart Savings"},
      {"Dead Hand Patches", "Pillage the Tavern"},
      {"Patches the Pirate", "Pillage the Tavern"},
  };
  return table;
}

std::string get_hero_power_type(const std::string& hero_name) {
  auto it = HERO_POWER_TYPES().find(hero_name);
  return it == HERO_POWER_TYPES().end() ? "generic" : it->second;
}

std::string _hero_power_name(const std::string& hero) {
  // An empty name is answered before the lookup, so a hero power discover with no hero in the
  // state shows a blank subtitle instead of the "Hero Power" of an unlisted hero.
  if (hero.empty()) return "";
  auto it = hero_power_names().find(hero);
  return it == hero_power_names().end() ? "Hero Power" : it->second;
}

namespace {

// The engine's ranking, with the ungraded choices given `none_reason` when one is set.
std::vector<RankedChoice> rank(const se::Grader& g, const std::vector<std::string>& choices,
                               const std::string& comp, std::optional<int> tier,
                               const char* none_reason) {
  auto ranked = se::classify_discover_choices(g, choices, comp, tier);
  // A null `none_reason` keeps the engine's own reasons.
  if (none_reason) {
    for (auto& c : ranked) {
      // Only the text changes. Tag, score, rank and order stay as the engine set them, so this can
      // run after the ranking.
      if (c.tag == "none") c.reason = none_reason;
    }
  }
  return ranked;
}

}  // namespace

// The default scorer: besides its own kinds it serves "generic", kinds absent from `dispatch()`,
// triple rewards and unrecognised sources. The null keeps the engine's reason on ungraded choices.
std::vector<RankedChoice> _score_minion_discover(const se::Grader& g,
                                                 const std::vector<std::string>& choices,
                                                 const std::string& comp, std::optional<int> tier) {
  return rank(g, choices, comp, tier, nullptr);
}

// Ranks exactly as the minion scorer does; the separate function gives the timewarp kind its own
// row in `dispatch()`, so its scoring can change without touching minions.
std::vector<RankedChoice> _score_timewarp(const se::Grader& g,
                                          const std::vector<std::string>& choices,
                                          const std::string& comp, std::optional<int> tier) {
  return rank(g, choices, comp, tier, nullptr);
}

// Graded choices keep the engine's reason; only those tagged "none" are told to go by board state.
std::vector<RankedChoice> _score_secret_discover(const se::Grader& g,
                                                 const std::vector<std::string>& choices,
                                                 const std::string& comp, std::optional<int> tier) {
  return rank(g, choices, comp, tier, "secret (no DB scoring yet \u2014 pick by board state)");
}

std::vector<RankedChoice> _score_spell_discover(const se::Grader& g,
                                                const std::vector<std::string>& choices,
                                                const std::string& comp, std::optional<int> tier) {
  return rank(g, choices, comp, tier, "spell (no DB scoring yet)");
}

std::vector<RankedChoice> _score_quest_reward(const se::Grader& g,
                                              const std::vector<std::string>& choices,
                                              const std::string& comp, std::optional<int> tier) {
  return rank(g, choices, comp, tier, "quest reward (no DB scoring yet)");
}

// `advise_discover` picks this directly for the "trinket" source. No hero in `HERO_POWER_TYPES()`
// maps to "trinket_discover", so the hero path does not lead here.
std::vector<RankedChoice> _score_trinket(const se::Grader& g,
                                         const std::vector<std::string>& choices,
                                         const std::string& comp, std::optional<int> tier) {
  return rank(g, choices, comp, tier, "trinket (use trinket_db score)");
}

const std::map<std::string, Scorer>& dispatch() {
  // The values are plain function pointers, so a new scorer must have exactly the `Scorer`
  // signature.
  static const std::map<std::string, Scorer> dispatch = {
      {"secret_discover", &_score_secret_discover},
      {"spell_discover", &_score_spell_discover},
      {"quest_reward_discover", &_score_quest_reward},
      {"timewarp_discover", &_score_timewarp},
      {"minion_discover_t3", &_score_minion_discover},
      {"minion_discover_opponent", &_score_minion_discover},
      {"minion_discover_refresh", &_score_minion_discover},
      {"minion_discover_kragg", &_score_minion_discover},
      {"trinket_discover", &_score_trinket},
      {"generic", &_score_minion_discover},
  };
  return dispatch;
}

Scorer _scorer_for_kind(const std::string& kind) {
  auto it = dispatch().find(kind);
  // For example "swap_stats" has no row and gets the minion scorer, so the returned pointer can be
  // called without a null check.
  return it == dispatch().end() ? &_score_minion_discover : it->second;
}

nlohmann::ordered_json to_json(const RankedChoice& c) {
  return {
      {"name", c.name}, {"tag", c.tag}, {"score", c.score}, {"reason", c.reason}, {"rank", c.rank}};
}

nlohmann::ordered_json DiscoverAdvice::to_json() const {
  // Made as an array explicitly, so an empty offer is written as [] and not as null.
  auto list = nlohmann::ordered_json::array();
  // The namespace is needed: inside the member function, the plain name `to_json` would find the
  // member, which takes no argument.
  for (const auto& c : choices) list.push_back(hero_power_advisor::to_json(c));
  return {{"header", header}, {"subtitle", subtitle}, {"choices", list}, {"headline", headline}};
}

DiscoverAdvice advise_discover(const se::Grader& g, const nlohmann::json& state,
                               const std::vector<std::string>& choices, const std::string& source) {
  std::string hero = common::json_text(state, "hero");
  std::string comp = common::json_text(state, "locked_comp");
  // A locked composition wins; the best one is read only when the locked one is empty. Both may be
  // empty, and the scorers then get an empty composition.
  if (comp.empty()) comp = common::json_text(state, "best_comp");
  std::optional<int> tier;
  // `find` gives `end()` when the state is not a JSON object, so a null state simply leaves the
  // tier unset. A tier written as 4.0 is a float and is ignored too.
  if (auto it = state.find("tavern_tier"); it != state.end() && it->is_number_integer()) {
    tier = it->get<int>();
  }

  std::string src = source;
  // "auto" looks at the hero alone, not at the choices: "Reno Jackson" maps to "spell_discover"
  // and becomes "hero_power", while an unlisted or empty hero becomes "triple_reward". A caller
  // that knows the source should pass it.
  if (src == "auto") {
    src =
        (!hero.empty() && get_hero_power_type(hero) != "generic") ? "hero_power" : "triple_reward";
  }

  DiscoverAdvice out;
  // The triple reward and plain branches below set no scorer and rely on this default.
  Scorer scorer = &_score_minion_discover;
  if (src == "hero_power") {
    scorer = _scorer_for_kind(get_hero_power_type(hero));
    out.header = "\u2605 HERO POWER";
    out.subtitle = _hero_power_name(hero);
  } else if (src == "trinket") {
    scorer = &_score_trinket;
    out.header = "\u2605 TRINKET";
    out.subtitle = "Pick your trinket";
  } else if (src == "spell") {
    scorer = &_score_spell_discover;
    out.header = "\u2605 TAVERN SPELL";
    out.subtitle = "Pick your spell";
  } else if (src == "quest_reward") {
    scorer = &_score_quest_reward;
    out.header = "\u2605 QUEST REWARD";
    out.subtitle = "Pick your reward";
  } else if (src == "triple_reward") {
    out.header = "\u2605 TRIPLE REWARD";
    out.subtitle = "Pick one minion";
  } else {
    // Any other source text ends here, with an empty subtitle and the minion scorer.
    out.header = "\u2605 DISCOVER";
  }
  out.choices = scorer(g, choices, comp, tier);
  // Built from the ranked list, so it has to follow the scoring.
  out.headline = se::discover_headline(out.choices);
  return out;
}

}  // namespace hero_power_advisor
