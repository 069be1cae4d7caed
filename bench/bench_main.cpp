// The benchmark program: takes the log as --log=PATH (or BGK_BENCH_LOG) before Google
// Benchmark's own flags, then runs the registered benchmarks.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "bench/bench_support.h"
#include "common/console.h"

int main(int argc, char** argv) {
  std::filesystem::path log;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    std::string_view a = argv[i];
    if (i > 0 && a.starts_with("--log=")) {
      log = a.substr(6);
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (log.empty()) {
    if (const char* env = std::getenv("BGK_BENCH_LOG"); env != nullptr && *env != '\0') log = env;
  }
  std::error_code ec;
  if (log.empty() || !std::filesystem::is_regular_file(log, ec)) {
    std::fprintf(stderr,
                 "usage: %s --log=PATH [benchmark flags]\n"
                 "  PATH: a log made by tools/make_bench_log.py (or set BGK_BENCH_LOG)\n",
                 argv[0]);
    return 2;
  }
  bench::set_log_path(log);
  // The tracker's own console traces must not mix with the benchmark's report.
  common::console_to_stderr(true);
  int n = static_cast<int>(rest.size());
  rest.push_back(nullptr);
  benchmark::Initialize(&n, rest.data());
  if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
