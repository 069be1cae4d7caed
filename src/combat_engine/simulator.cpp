// One combat with its result, and the forecast over many.
#include "combat_engine/simulator.h"

#include <charconv>

namespace combat_engine {

namespace {

// Runs one logged combat or a forecast over many, and turns the outcomes into JSON, percentages
// and advice. A single combat goes from names to lineups to a Combat, whose surviving units are
// read off both boards after the run. A forecast captures the starting state once in a
// MatchupRunner, then restores it before each fight and tallies the winners. The tallies become
// rounded percentages, and the friendly one alone selects the band word and the advice.
std::vector<std::tuple<std::string, int, int>> stats_of(const Board& b) {
  std::vector<std::tuple<std::string, int, int>> out;
  for (int i = 0; i < b.size; ++i) {
    const Unit& u = b.units[i];
    if (!u.dead) out.emplace_back(*u.name, u.atk, u.health);
  }
  return out;
}

// Each unit becomes a three-element array, such as ["Name", 3, 2]. Starting from an explicit array
// makes an empty board come out as [] instead of null.
nlohmann::ordered_json stats_json(const std::vector<std::tuple<std::string, int, int>>& v) {
  nlohmann::ordered_json a = nlohmann::ordered_json::array();
  for (const auto& [n, atk, hp] : v) a.push_back({n, atk, hp});
  return a;
}

}  // namespace

// The ordered JSON type keeps the keys in the order written here.
nlohmann::ordered_json CombatResult::to_json() const {
  return {{"winner", winner},
          {"replay", replay},
          {"friendly_remaining", friendly_remaining},
          {"enemy_remaining", enemy_remaining},
          {"friendly_stats", stats_json(friendly_stats)},
          {"enemy_stats", stats_json(enemy_stats)},
          {"rounds", rounds}};
}

nlohmann::ordered_json Forecast::to_json() const {
  return {{"friendly_winrate", friendly_winrate},
          {"enemy_winrate", enemy_winrate},
          {"draw_rate", draw_rate},
          {"iterations", iterations}};
}

CombatResult simulate_combat(const CombatKnowledge& k, const std::vector<std::string>& friendly,
                             const std::vector<std::string>& enemy,
                             const std::vector<std::string>* friendly_hand,
                             const std::vector<std::string>* enemy_hand, Rng& rng) {
  Lineup f(k, friendly, friendly_hand), e(k, enemy, enemy_hand);
  return simulate_combat(k, f, e, rng);
}

CombatResult simulate_combat(const CombatKnowledge& k, const Lineup& f, const Lineup& e, Rng& rng) {
  auto combat = std::make_unique<Combat>(k, rng);
  CombatResult r;
  // The combat writes its lines straight into r.replay, so r has to outlive the run.
  combat->set_log(&r.replay);
  combat->load(f, e);
  r.winner = winner_text(combat->run(f.hand(), e.hand()));
  // Read only after the run, since the boards then hold the final state. Dead units are filtered
  // out, which lets the list sizes serve as the remaining counts.
  r.friendly_stats = stats_of(combat->board(kFriendly));
  r.enemy_stats = stats_of(combat->board(kEnemy));
  r.friendly_remaining = static_cast<int>(r.friendly_stats.size());
  r.enemy_remaining = static_cast<int>(r.enemy_stats.size());
  r.rounds = combat->rounds();
  return r;
}

// The default generator only satisfies the Combat constructor; play replaces it before every
// fight.
MatchupRunner::MatchupRunner(const CombatKnowledge& k, const std::vector<std::string>& friendly,
                             const std::vector<std::string>& enemy,
                             const std::vector<std::string>* friendly_hand,
                             const std::vector<std::string>* enemy_hand)
    : friendly_(k, friendly, friendly_hand),
      enemy_(k, enemy, enemy_hand),
      combat_(std::make_unique<Combat>(k, default_rng())),
      start_(std::make_unique<Combat::Start>()) {
  combat_->take_start(friendly_, enemy_, *start_);
}

// Loading the saved start discards what the previous fight left on the boards, so each call begins
// from the same position while rng carries on its sequence.
Winner MatchupRunner::play(Rng& rng) {
  combat_->set_rng(rng);
  combat_->load_start(*start_);
  return combat_->fight();
}

// For 1 of 3 the text is "33.3"; for 1 of 400 the exact 0.25 is a tie and gives 0.2. The total
// must not be zero.
double _rate(int count, int total) {
  // The percentage as a double, then its shortest correctly rounded one-decimal text: the
  // formatting rounds the exact binary value, so an exact tie goes to the even digit.
  const double pct = 100.0 * count / total;
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, pct, std::chars_format::fixed, 1);
  double out = 0;
  // to_chars writes no terminating null, so res.ptr marks where the text ends.
  std::from_chars(buf, res.ptr, out);
  return out;
}

Forecast monte_carlo(const CombatKnowledge& k, const std::vector<std::string>& friendly,
                     const std::vector<std::string>& enemy, int iterations,
                     const std::vector<std::string>* friendly_hand,
                     const std::vector<std::string>* enemy_hand, Rng& rng) {
  // No combats, no rates; the callers always ask for some.
  if (iterations < 1) return {};
  MatchupRunner runner(k, friendly, enemy, friendly_hand, enemy_hand);
  int wins = 0, losses = 0, draws = 0;
  for (int i = 0; i < iterations; ++i) {
    switch (runner.play(rng)) {
      case Winner::kFriendly:
        ++wins;
        break;
      case Winner::kEnemy:
        ++losses;
        break;
      case Winner::kDraw:
        ++draws;
        break;
    }
  }
  // Each rate is rounded separately, so they need not add up to 100: one win, one loss and one
  // draw in three combats give 33.3 each, 99.9 together.
  return {_rate(wins, iterations), _rate(losses, iterations), _rate(draws, iterations), iterations};
}

// Tests run from the highest bound down and each bound is inclusive. The rate is already rounded,
// so 2999 wins in 4000 (74.975) arrive as 75.0 and count as DOMINANT. Draws do not count towards
// it.
std::string combat_heatmap(const Forecast& m) {
  if (m.friendly_winrate >= 75) return "DOMINANT";
  if (m.friendly_winrate >= 55) return "FAVORED";
  if (m.friendly_winrate >= 45) return "CONTESTED";
  return "LOSING";
}

// Uses the same bounds as combat_heatmap; change both together or the word and the advice will
// disagree.
std::string recommendation(const Forecast& m) {
  if (m.friendly_winrate >= 75) return "Push aggressively - dominant board.";
  if (m.friendly_winrate >= 55) return "Scale while stabilizing - slightly favored.";
  if (m.friendly_winrate >= 45) return "Contested - upgrade or tech immediately.";
  return "Roll for immediate power - board losing.";
}

}  // namespace combat_engine
