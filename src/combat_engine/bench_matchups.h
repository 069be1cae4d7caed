// The fixed, seeded match-ups of the `bench` command and of the recorded checksum: effect-heavy
// 7-unit boards against every tribe's sample board and against each other, played on a frozen
// card set compiled in here, so the checksum moves only when combat behaviour does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "combat_engine/knowledge.h"

namespace combat_engine {

struct BenchMatchup {
  std::string label;
  std::vector<std::string> friendly, enemy;
  uint64_t seed;
};

// The frozen card set and simulator data the bench plays on.
const CombatKnowledge& bench_knowledge();
const std::vector<BenchMatchup>& bench_matchups();

struct BenchTotals {
  int64_t combats = 0;
  uint64_t checksum = 0;  // FNV-1a over every combat's winner, rounds and surviving stats
};

// Plays `combats_per_matchup` combats of every match-up, each match-up from its own seed.
BenchTotals run_bench(int combats_per_matchup);

// The checksum `run_bench(kBenchCombatsPerMatchup)` gives today; a change means combat behaviour
// (or the frozen set) changed.
inline constexpr int kBenchCombatsPerMatchup = 2000;

}  // namespace combat_engine
