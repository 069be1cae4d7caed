// combat_extract LOG... [--score] [--iterations N] [--damage-cap N] [--data DIR]
//
// Prints every combat the friendly player fought in each log as JSON. With --score, forecasts
// each combat from its two start boards and scores the forecasts against what happened: the
// Brier score of win/tie/loss, the share of combats whose outcome was the forecast's most
// likely one and the mean absolute error of the net damage (dealt minus taken), beside the same
// figures for a predictor that always answers the base rates of these combats.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "combat_engine/board_forecast.h"
#include "common/folders.h"
#include "extract.h"

namespace {

namespace ce = combat_engine;
using oj = nlohmann::ordered_json;

// Starts each minion from its card's entry, looked up by name and golden, then overwrites the
// stats and keywords with what the log showed at the start of combat, since buffs make them differ
// from the card. Whatever is not overwritten here stays as card_entry gave it. Board order is
// kept.
std::vector<ce::BoardEntry> entries(const ce::CombatKnowledge& k,
                                    const std::vector<hs_log_reader::BoardMinion>& board) {
  std::vector<ce::BoardEntry> out;
  for (const auto& m : board) {
    ce::BoardEntry e = ce::card_entry(k, m.name, m.golden);
    e.atk = static_cast<int>(m.atk);
    // A minion logged with zero or negative health enters the forecast with 1.
    e.health = static_cast<int>(std::max<int64_t>(1, m.hp));
    e.divine_shield = m.divine_shield;
    e.taunt = m.taunt;
    e.reborn = m.reborn;
    e.windfury = m.windfury;
    e.venomous = m.venomous || m.poisonous;
    e.cleave = false;
    out.push_back(std::move(e));
  }
  return out;
}

// Gives the position shared by counts, base and p: win 0, tie 1, loss 2. These arrays must keep
// that order or the scores compare the wrong outcomes. Any other string counts as a loss.
int outcome_index(const std::string& w) { return w == "friendly" ? 0 : (w == "tie" ? 1 : 2); }

int usage() {
  std::cerr << "usage: combat_extract LOG... [--score] [--iterations N] [--damage-cap N] "
               "[--data DIR]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> logs;
  bool score = false;
  int iterations = 2000, cap = 0;
  std::filesystem::path data = std::filesystem::path(BGK_SOURCE_DIR) / "data";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Reads the option's value and moves i past it, so the loop does not take it for a log name.
    // "250" is stored; "25x" is refused because parsing stops at the x. The upper bound also keeps
    // the cast to int in range, and out is left alone on failure.
    auto number = [&](int& out) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      long v = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || v < 0 || v > 1000000) return false;
      out = static_cast<int>(v);
      return true;
    };
    if (a == "--score") {
      score = true;
    } else if (a == "--iterations") {
      // Zero iterations are refused because the forecast's shares are divided by the iteration
      // count. A damage cap of 0 is accepted and is the default.
      if (!number(iterations) || iterations < 1) return usage();
    } else if (a == "--damage-cap") {
      if (!number(cap)) return usage();
    } else if (a == "--data") {
      if (i + 1 >= argc) return usage();
      data = argv[++i];
    } else if (a.starts_with("--")) {
      return usage();
    } else {
      logs.push_back(a);
    }
  }
  if (logs.empty()) return usage();
  common::Folders folders{data, data, std::nullopt};
  const auto ref = hs_log_reader::ReferenceData::load(folders);
  std::vector<std::pair<std::string, combat_extract::RealCombat>> all;
  for (const auto& log : logs) {
    // Checked here because extract_combats returns an empty list for a file it cannot open, which
    // would look like a log without combats. Nothing has been printed yet, so one bad name ends
    // the run without partial JSON.
    if (!std::filesystem::is_regular_file(log)) {
      std::cerr << "combat_extract: no such log: " << log << "\n";
      return 2;
    }
    for (auto& c : combat_extract::extract_combats(log, ref)) {
      all.emplace_back(std::filesystem::path(log).filename().string(), std::move(c));
    }
  }
  oj doc = oj::object();
  oj list = oj::array();
  // Plain listing ends here, before the engine's card knowledge is loaded. Without combats it
  // prints an empty list and succeeds, whereas scoring returns 1.
  if (!score) {
    for (const auto& [log, c] : all) {
      oj j = combat_extract::to_json(c);
      j["log"] = log;
      list.push_back(j);
    }
    doc["combats"] = list;
    std::cout << doc.dump(2) << "\n";
    return 0;
  }
  const auto k = ce::CombatKnowledge::load(folders);
  double counts[3] = {0, 0, 0}, mean_net = 0;
  for (const auto& [log, c] : all) {
    counts[outcome_index(c.winner)] += 1;
    // Net damage is seen from the friendly side: a win for 2 is +2, a loss for 10 is -10, and the
    // mean of those two is -4.
    mean_net += c.winner == "friendly" ? c.damage : (c.winner == "enemy" ? -c.damage : 0);
  }
  const double n = static_cast<double>(all.size());
  // Must come before the divisions by n below.
  if (n == 0) {
    std::cerr << "combat_extract: no combats found\n";
    return 1;
  }
  // The base rates come from the same combats they are scored on, so this comparison predictor
  // already knows the overall results.
  const double base[3] = {counts[0] / n, counts[1] / n, counts[2] / n};
  mean_net /= n;
  double brier = 0, brier_base = 0, hits = 0, hits_base = 0, derr = 0, derr_base = 0;
  // max_element returns the first of equal values, so equal shares resolve to win before tie
  // before loss. The forecast's pick below follows the same rule.
  const int base_pick = static_cast<int>(std::max_element(base, base + 3) - base);
  uint64_t seed = 1;
  for (const auto& [log, c] : all) {
    ce::Lineup f(k, entries(k, c.friendly.board)), e(k, entries(k, c.enemy.board));
    ce::CombatSetting s{static_cast<int>(c.friendly.tier), static_cast<int>(c.enemy.tier),
                        static_cast<int>(c.friendly.health), static_cast<int>(c.enemy.health), cap};
    // Each combat gets its own generator, seeded by its place in the run, so its draws do not
    // depend on how many the earlier combats used.
    ce::Rng rng(seed++);
    const auto r = ce::forecast_boards(k, f, e, s, iterations, rng);
    const double p[3] = {r.wins / static_cast<double>(r.iterations),
                         r.ties / static_cast<double>(r.iterations),
                         r.losses / static_cast<double>(r.iterations)};
    const int o = outcome_index(c.winner);
    for (int i = 0; i < 3; ++i) {
      const double hit = i == o ? 1.0 : 0.0;
      // Squared errors are summed over all three outcomes, so a combat adds from 0 to 2. A
      // forecast of 0.7, 0.1, 0.2 for a combat that was won adds 0.09 + 0.01 + 0.04 = 0.14.
      brier += (p[i] - hit) * (p[i] - hit);
      brier_base += (base[i] - hit) * (base[i] - hit);
    }
    const int pick = static_cast<int>(std::max_element(p, p + 3) - p);
    hits += pick == o ? 1 : 0;
    hits_base += base_pick == o ? 1 : 0;
    const double net = c.winner == "friendly" ? c.damage : (c.winner == "enemy" ? -c.damage : 0);
    // Dealt minus taken has the same sign as net, positive when the friendly side comes out ahead.
    const double predicted = r.mean_dealt() - r.mean_taken();
    derr += std::fabs(predicted - net);
    derr_base += std::fabs(mean_net - net);
    oj j{{"log", log},         {"turn", c.turn},     {"opponent", c.enemy.hero},
         {"winner", c.winner}, {"damage", c.damage}, {"forecast", r.summary_json()}};
    list.push_back(j);
  }
  doc["combats"] = list;
  // The sums become averages per combat here. For the Brier score and the damage error lower is
  // better, for most_likely_share higher.
  doc["score"] = {
      {"combats", all.size()},
      {"iterations", iterations},
      {"damage_cap", cap},
      {"forecast",
       {{"brier", brier / n}, {"most_likely_share", hits / n}, {"damage_mae", derr / n}}},
      {"base_rate",
       {{"win", base[0]},
        {"tie", base[1]},
        {"loss", base[2]},
        {"brier", brier_base / n},
        {"most_likely_share", hits_base / n},
        {"damage_mae", derr_base / n}}}};
  std::cout << doc.dump(2) << "\n";
  return 0;
}
