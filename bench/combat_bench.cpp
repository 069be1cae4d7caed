// The combat simulator's speed: single combats and 200-combat forecasts of three reference
// match-ups (an effect-heavy 7-unit board against a 4-unit tribe sample board), with the heap
// allocations counted by a replaced global operator new.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "combat_engine/bench_matchups.h"
#include "combat_engine/board_forecast.h"
#include "combat_engine/simulator.h"

namespace {

std::atomic<int64_t> g_allocations{0};

}  // namespace

void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace ce = combat_engine;

// The reference match-ups: indexes into the bench's fixed list.
constexpr int kReference[] = {0, 2, 5};

const ce::BenchMatchup& matchup(const benchmark::State& st) {
  return ce::bench_matchups()[kReference[st.range(0)]];
}

// One combat on a reused runner: the forecast's inner loop. Allocations per combat must be 0.
void BM_Combat(benchmark::State& st) {
  const auto& m = matchup(st);
  ce::MatchupRunner runner(ce::bench_knowledge(), m.friendly, m.enemy);
  ce::Rng rng(m.seed);
  const int64_t before = g_allocations.load();
  for (auto _ : st) benchmark::DoNotOptimize(runner.play(rng));
  st.counters["allocs_per_combat"] = benchmark::Counter(
      static_cast<double>(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
  st.counters["combats_per_s"] =
      benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
  st.SetLabel(m.label);
}
BENCHMARK(BM_Combat)->DenseRange(0, 2);

// A whole forecast as the overlay asks for it: 200 combats from card names.
void BM_Forecast200(benchmark::State& st) {
  const auto& m = matchup(st);
  ce::Rng rng(m.seed);
  const int64_t before = g_allocations.load();
  for (auto _ : st) {
    benchmark::DoNotOptimize(
        ce::monte_carlo(ce::bench_knowledge(), m.friendly, m.enemy, 200, nullptr, nullptr, rng));
  }
  st.counters["allocs_per_forecast"] = benchmark::Counter(
      static_cast<double>(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
  st.counters["combats_per_s"] =
      benchmark::Counter(200.0 * static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
  st.SetLabel(m.label);
}
BENCHMARK(BM_Forecast200)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// One logged combat, for comparison: what the log costs.
void BM_LoggedCombat(benchmark::State& st) {
  const auto& m = matchup(st);
  ce::Rng rng(m.seed);
  for (auto _ : st) {
    benchmark::DoNotOptimize(
        ce::simulate_combat(ce::bench_knowledge(), m.friendly, m.enemy, nullptr, nullptr, rng));
  }
  st.SetLabel(m.label);
}
BENCHMARK(BM_LoggedCombat)->Arg(0)->Unit(benchmark::kMicrosecond);

// Every match-up of `bgkestrel bench` once through, on one core: the combats per second the
// command reports, without its start-up.
void BM_BenchMatchups(benchmark::State& st) {
  int64_t combats = 0;
  for (auto _ : st) {
    auto t = ce::run_bench(100);
    combats += t.combats;
    benchmark::DoNotOptimize(t.checksum);
  }
  st.counters["combats_per_s"] =
      benchmark::Counter(static_cast<double>(combats), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BenchMatchups)->Unit(benchmark::kMillisecond);

// The same match-ups given as board entries with the cards' stats, as the overlay plays a real
// board: one combat with its damage count. Allocations per combat must be 0.
std::vector<ce::BoardEntry> entries_of(const std::vector<std::string>& names) {
  std::vector<ce::BoardEntry> out;
  out.reserve(names.size());
  for (const auto& n : names) out.push_back(ce::card_entry(ce::bench_knowledge(), n));
  return out;
}

void BM_BoardCombat(benchmark::State& st) {
  const auto& m = matchup(st);
  const auto& k = ce::bench_knowledge();
  ce::Lineup f(k, entries_of(m.friendly)), e(k, entries_of(m.enemy));
  ce::BoardMatchup runner(k, f, e, ce::CombatSetting{5, 4, 20, 20, 0});
  ce::Rng rng(m.seed);
  ce::BoardForecast out;
  const int64_t before = g_allocations.load();
  for (auto _ : st) runner.play(1, rng, out);
  benchmark::DoNotOptimize(out.wins);
  st.counters["allocs_per_combat"] = benchmark::Counter(
      static_cast<double>(g_allocations.load() - before), benchmark::Counter::kAvgIterations);
  st.counters["combats_per_s"] =
      benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
  st.SetLabel(m.label);
}
BENCHMARK(BM_BoardCombat)->DenseRange(0, 2);

// The refined prediction's size: 10,000 combats of a real-board forecast on N threads
// (wall-clock time, threads started and joined inside).
void BM_Forecast10k(benchmark::State& st) {
  const auto& m = ce::bench_matchups()[kReference[0]];
  const auto& k = ce::bench_knowledge();
  ce::Lineup f(k, entries_of(m.friendly)), e(k, entries_of(m.enemy));
  ce::Rng rng(m.seed);
  for (auto _ : st) {
    auto r = ce::forecast_boards(k, f, e, ce::CombatSetting{5, 4, 20, 20, 0}, 10000, rng,
                                 static_cast<int>(st.range(0)));
    benchmark::DoNotOptimize(r.wins);
  }
  st.SetLabel(m.label);
}
BENCHMARK(BM_Forecast10k)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  ce::bench_knowledge();  // built once, before any measurement
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
