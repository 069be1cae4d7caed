// The simulator's entry points: one combat with its log and final boards, the Monte Carlo
// forecast, and the band word and advice for a forecast's friendly win rate. Every entry point
// takes the generator to draw from; without one it uses the thread's unseeded default.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "combat_engine/combat.h"
#include "combat_engine/knowledge.h"
#include "combat_engine/rng.h"

namespace combat_engine {

struct CombatResult {
  std::string winner;  // "friendly", "enemy" or "draw"
  std::vector<std::string> replay;
  int friendly_remaining = 0;
  int enemy_remaining = 0;
  std::vector<std::tuple<std::string, int, int>> friendly_stats;  // (name, attack, health)
  std::vector<std::tuple<std::string, int, int>> enemy_stats;
  int rounds = 0;

  nlohmann::ordered_json to_json() const;
};

// One combat with its log. A null hand is an absent hand.
CombatResult simulate_combat(const CombatKnowledge& k, const std::vector<std::string>& friendly,
                             const std::vector<std::string>& enemy,
                             const std::vector<std::string>* friendly_hand = nullptr,
                             const std::vector<std::string>* enemy_hand = nullptr,
                             Rng& rng = default_rng());

// One combat of two lineups with its log.
CombatResult simulate_combat(const CombatKnowledge& k, const Lineup& friendly, const Lineup& enemy,
                             Rng& rng = default_rng());

struct Forecast {
  double friendly_winrate = 0;
  double enemy_winrate = 0;
  double draw_rate = 0;
  int iterations = 0;

  nlohmann::ordered_json to_json() const;
};

// Runs many combats of one match-up on one reusable combat, without logs and without allocating
// per combat.
class MatchupRunner {
 public:
  MatchupRunner(const CombatKnowledge& k, const std::vector<std::string>& friendly,
                const std::vector<std::string>& enemy,
                const std::vector<std::string>* friendly_hand = nullptr,
                const std::vector<std::string>* enemy_hand = nullptr);
  // One combat's winner, drawn from `rng`.
  Winner play(Rng& rng);
  // The combat the last `play` left behind (its boards and round count).
  const Combat& last() const { return *combat_; }

 private:
  Lineup friendly_, enemy_;
  std::unique_ptr<Combat> combat_;
  std::unique_ptr<Combat::Start> start_;
};

// `iterations` (at least 1) combats; each rate is a percentage rounded to one decimal, ties to
// even.
Forecast monte_carlo(const CombatKnowledge& k, const std::vector<std::string>& friendly,
                     const std::vector<std::string>& enemy, int iterations = 200,
                     const std::vector<std::string>* friendly_hand = nullptr,
                     const std::vector<std::string>* enemy_hand = nullptr,
                     Rng& rng = default_rng());

// 100 * count / total rounded to the nearest tenth, ties to even.
double _rate(int count, int total);

std::string combat_heatmap(const Forecast& monte);
std::string recommendation(const Forecast& monte);

}  // namespace combat_engine
