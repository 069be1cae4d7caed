// Snapshots of a late-game registry: the generated log ends during the recruit phase of a long
// game, so replaying it once leaves about 3,000 entities behind (boards, hands, the tavern's
// offers, lobby heroes, enchantments and the remains of every combat).
#include <benchmark/benchmark.h>

#include <optional>

#include "bench/bench_support.h"

namespace {

hs_log_reader::LogReader& late_game_reader() {
  static hs_log_reader::LogReader* reader = [] {
    auto* r = new hs_log_reader::LogReader(bench::reader_options(bench::log_path()));
    r->replay_lines(bench::log_path(), {});
    r->replayed_snapshot();  // the first call settles the latches and the one-time traces
    return r;
  }();
  return *reader;
}

void BM_Snapshot(benchmark::State& state) {
  auto& reader = late_game_reader();
  for (auto _ : state) {
    auto snap = reader.replayed_snapshot();
    benchmark::DoNotOptimize(snap);
  }
  state.counters["entities"] = static_cast<double>(reader.replayed_registry().entities().size());
  if (!reader.replayed_snapshot()) state.SkipWithError("the log leaves no friendly player");
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMicrosecond);

// The snapshot as the overlay receives it: built and written out as JSON text.
void BM_SnapshotJson(benchmark::State& state) {
  auto& reader = late_game_reader();
  for (auto _ : state) {
    auto snap = reader.replayed_snapshot();
    std::string text = snap ? snap->to_json().dump() : std::string("null");
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_SnapshotJson)->Unit(benchmark::kMicrosecond);

}  // namespace
