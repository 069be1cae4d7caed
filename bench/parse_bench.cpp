// Parsing without I/O: the whole log's lines from memory through `parse_line`, and the same for
// each kind of line alone, to show where the time goes.
#include <benchmark/benchmark.h>

#include <array>

#include "bench/bench_support.h"
#include "hs_log_reader/line_match.h"
#include "hs_log_reader/power_log_parser.h"

namespace {

namespace hs = hs_log_reader;

void BM_ParseLineMix(benchmark::State& state) {
  const auto& log = bench::log_lines();
  hs::EntityRegistry registry;
  hs::PowerLogParser parser(registry);
  for (auto _ : state) {
    for (std::string_view line : log.lines) parser.parse_line(line);
    benchmark::ClobberMemory();
  }
  const auto lines = static_cast<double>(log.lines.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(log.bytes));
  state.counters["lines_per_second"] =
      benchmark::Counter(lines, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["lines"] = lines;
}
BENCHMARK(BM_ParseLineMix)->Unit(benchmark::kMillisecond);

// The kinds of line a log holds, told apart by their printer and the start of their text.
enum Kind { kBracketedTagChange, kNamedTagChange, kBlockTag, kOtherPower, kOtherComponent, kKinds };
constexpr std::array<const char*, kKinds> kKindNames{"bracketed_tag_change", "named_tag_change",
                                                     "block_tag", "other_power", "other_component"};

Kind kind_of(std::string_view line) {
  auto pre = hs::line_match::split_prefix(line);
  if (pre.printer != "GameState.DebugPrintPower()" &&
      pre.printer != "PowerTaskList.DebugPrintPower()") {
    return kOtherComponent;
  }
  std::string_view body = pre.body;
  size_t i = body.find_first_not_of(' ');
  body = i == std::string_view::npos ? std::string_view() : body.substr(i);
  if (body.starts_with("TAG_CHANGE Entity=[")) return kBracketedTagChange;
  if (body.starts_with("TAG_CHANGE Entity=")) return kNamedTagChange;
  if (body.starts_with("tag=")) return kBlockTag;
  return kOtherPower;
}

// Lines of one kind, in file order. Parsed out of their context they still take every path the
// parser tries for them, which is what is timed.
void BM_ParseLineKind(benchmark::State& state) {
  const auto kind = static_cast<Kind>(state.range(0));
  static const auto by_kind = [] {
    std::array<std::vector<std::string_view>, kKinds> out;
    for (std::string_view line : bench::log_lines().lines) out[kind_of(line)].push_back(line);
    return out;
  }();
  const auto& lines = by_kind[kind];
  hs::EntityRegistry registry;
  hs::PowerLogParser parser(registry);
  for (auto _ : state) {
    for (std::string_view line : lines) parser.parse_line(line);
    benchmark::ClobberMemory();
  }
  state.SetLabel(kKindNames[kind]);
  state.counters["lines_per_second"] = benchmark::Counter(
      static_cast<double>(lines.size()), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["share"] =
      static_cast<double>(lines.size()) / static_cast<double>(bench::log_lines().lines.size());
}
BENCHMARK(BM_ParseLineKind)->DenseRange(0, kKinds - 1)->Unit(benchmark::kMillisecond);

}  // namespace
