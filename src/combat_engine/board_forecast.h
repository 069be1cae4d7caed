// The forecast of one real match-up: two boards with live stats, both heroes' tavern tier and
// health, and what many combats give: win, tie and loss counts, the damage each side deals
// (the winner's tavern tier plus the tiers of its surviving minions, capped when a cap is set),
// the chance that damage is lethal, and a confidence interval for the win rate. Combats may be
// spread over threads; each thread owns its combat and its generator.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "combat_engine/combat.h"
#include "combat_engine/rng.h"

namespace combat_engine {

// What the combat does not show on the boards but the damage and lethal chances need.
struct CombatSetting {
  int friendly_tier = 1, enemy_tier = 1;
  // The heroes' health with armour; 0 or less: unknown, no lethal chance is counted.
  int friendly_health = 0, enemy_health = 0;
  int damage_cap = 0;  // 0: no cap
};

// Damage a side with `tier` deals with the units left on `board`: the tier plus the tavern
// tiers of its living units, at most `cap` when that is positive.
int combat_damage(const Board& board, int tier, int cap);

struct BoardForecast {
  static constexpr int kMaxDamage = 63;  // the last bucket holds this much or more
  int iterations = 0;
  int wins = 0, ties = 0, losses = 0;
  int lethal_dealt = 0, lethal_taken = 0;
  std::array<int, kMaxDamage + 1> dealt{};  // combats by damage dealt (0 when not won)
  std::array<int, kMaxDamage + 1> taken{};  // combats by damage taken (0 when not lost)

  // Adds another forecast's counts.
  void merge(const BoardForecast& o);
  double win_pct() const;
  double tie_pct() const;
  double loss_pct() const;
  // The 95 % Wilson interval of the win rate, in percent.
  std::pair<double, double> win_interval() const;
  double mean_dealt() const;
  double mean_taken() const;
  int max_dealt() const;
  int max_taken() const;
  double lethal_dealt_pct() const;
  double lethal_taken_pct() const;

  // {"iterations", "win", "tie", "loss", "win_ci", "damage_dealt": {mean, max},
  // "damage_taken", "lethal_dealt", "lethal_taken"}, rates in percent with one decimal.
  nlohmann::ordered_json summary_json() const;
  // The damage histograms as {"damage": combats} maps, zero buckets left out.
  nlohmann::ordered_json distribution_json() const;
};

// The entry of a card at its base stats (doubled when golden) with the card's own keywords:
// what a board given by names alone plays.
BoardEntry card_entry(const CombatKnowledge& k, const std::string& name, bool golden = false);

// One board entry from JSON: a card name (the card at base stats), or a map with `name`, `atk`,
// `hp` (or `health`), and the flags `golden`, `divine_shield`, `taunt`, `reborn`, `windfury`,
// `venomous`, `poisonous`, `cleave`; a missing stat is the card's base stat. Throws
// std::invalid_argument for anything else.
BoardEntry entry_from_json(const CombatKnowledge& k, const nlohmann::json& j);

// The compact board text: entries separated by `|`, each the card name, then optionally
// attack/health and any of the words ds, taunt, reborn, windfury, venomous, poisonous, cleave,
// golden ("Tavern Tempest 19/14 ds taunt|Sellemental 11/8 golden"). An entry without a stat
// pair is the card at base stats. Throws std::invalid_argument with a one-line reason for a
// bad stat pair or an unknown word after it.
std::vector<BoardEntry> parse_board_text(const CombatKnowledge& k, const std::string& text);

// Plays combats of one match-up on one reusable combat without allocating per combat.
class BoardMatchup {
 public:
  BoardMatchup(const CombatKnowledge& k, const Lineup& friendly, const Lineup& enemy,
               const CombatSetting& setting);
  // Adds `n` combats drawn from `rng` to `out`.
  void play(int n, Rng& rng, BoardForecast& out);

 private:
  const Lineup& friendly_;
  const Lineup& enemy_;
  CombatSetting setting_;
  std::unique_ptr<Combat> combat_;
  std::unique_ptr<Combat::Start> start_;
};

// `iterations` combats (at least 1) over `threads` threads (1 or more; one thread draws from
// `rng` itself, several each from a generator seeded by one draw of `rng`, so a seeded forecast
// with the same thread count repeats exactly).
BoardForecast forecast_boards(const CombatKnowledge& k, const Lineup& friendly, const Lineup& enemy,
                              const CombatSetting& setting, int iterations, Rng& rng,
                              int threads = 1);

}  // namespace combat_engine
