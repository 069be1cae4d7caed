// Replaying the whole generated log from disk, as `bgkestrel replay` does: read, split, check
// the text, parse every line, and build the final snapshot.
#include <benchmark/benchmark.h>

#include "bench/bench_support.h"

namespace {

void BM_ReplayFile(benchmark::State& state) {
  const auto& path = bench::log_path();
  const auto& log = bench::log_lines();  // only for the line and byte counts
  hs_log_reader::LogReader reader(bench::reader_options(path));
  for (auto _ : state) {
    auto snap = reader.replay_file(path);
    benchmark::DoNotOptimize(snap);
  }
  const auto lines = static_cast<double>(log.lines.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(log.bytes));
  state.counters["lines_per_second"] =
      benchmark::Counter(lines, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["lines"] = lines;
  state.counters["entities"] = static_cast<double>(reader.replayed_registry().entities().size());
}
BENCHMARK(BM_ReplayFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
