# The project's commands. `make run` runs the program's main job; `make test` builds everything
# in Release and runs every test.
.PHONY: all run test bench fuzz asan tsan tidy thread-safety bootstrap clean windows windows-test format-check

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_COMMON = -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
FUZZ_SECONDS ?= 60
BENCH_FLAGS ?= --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

all: test

bootstrap:
	@./scripts/bootstrap.sh

$(BUILD)/release/build.ninja: CMakeLists.txt | bootstrap
	cmake -S . -B $(BUILD)/release $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release

DEMO_LOG = data/demo/Power.log

# The demo match played turn by turn into a temporary session folder and followed live by the
# overlay (SPEED=4 plays four times as fast): in its windows when a desktop is there (DISPLAY
# set) and overlay/ holds the pages, else in the fallback mode below.
SPEED ?= 1
# Without a desktop: `serve` (the browser mode) prints the pages' addresses; `headless` prints
# the [diag] lines.
RUN_FALLBACK ?= serve
RUN_MODE ?= $(if $(and $(DISPLAY),$(wildcard overlay/top_left.html)),windows,$(RUN_FALLBACK))
run: bootstrap $(BUILD)/release/build.ninja
	cmake --build $(BUILD)/release -j $(JOBS) --target hs_log_reader_cli bgkestrel
	BIN=$(BUILD)/release/bin SPEED=$(SPEED) DEMO_LOG=$(DEMO_LOG) MODE=$(RUN_MODE) ./tools/run_demo.sh

test: bootstrap $(BUILD)/release/build.ninja
	cmake --build $(BUILD)/release -j $(JOBS)
	ctest --test-dir $(BUILD)/release --output-on-failure -j $(JOBS)

bench: bootstrap
	cmake -S . -B $(BUILD)/bench $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DBGK_BUILD_BENCH=ON -DBGK_BUILD_TESTS=OFF
	cmake --build $(BUILD)/bench -j $(JOBS)
	python3 tools/make_bench_log.py $(BUILD)/bench/bench_power.log --stats
	./$(BUILD)/bench/bin/bench_log_reader --log=$(BUILD)/bench/bench_power.log $(BENCH_FLAGS)
	./$(BUILD)/bench/bin/bench_engine $(BENCH_FLAGS)
	./$(BUILD)/bench/bin/bench_advice $(BENCH_FLAGS)
	./$(BUILD)/bench/bin/bench_combat $(BENCH_FLAGS)
	./$(BUILD)/bench/bin/bench_overlay $(BENCH_FLAGS)
	@if [ -x /usr/bin/time ]; then \
	  /usr/bin/time -f "end-to-end replay: %M KB max resident, %e s" -o $(BUILD)/bench/replay_time.txt \
	    ./$(BUILD)/bench/bin/bgkestrel replay $(BUILD)/bench/bench_power.log > /dev/null 2>&1; \
	  cat $(BUILD)/bench/replay_time.txt; \
	  BIN=$(BUILD)/bench/bin ./tools/measure_headless.sh; \
	  BIN=$(BUILD)/bench/bin ./tools/measure_line_cap.sh; \
	fi

fuzz: bootstrap
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)/fuzz $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBGK_BUILD_FUZZ=ON -DBGK_BUILD_TESTS=OFF
	cmake --build $(BUILD)/fuzz -j $(JOBS) --target fuzz_parser
	mkdir -p $(BUILD)/fuzz/corpus
	./$(BUILD)/fuzz/bin/fuzz_parser -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -dict=fuzz/parser.dict \
	  -close_fd_mask=1 -artifact_prefix=$(BUILD)/fuzz/ $(BUILD)/fuzz/corpus fuzz/seeds

# clang-tidy 14 with the checks of .clang-tidy over every file of the project in the Release
# build's compile database (the flags GCC sees; clang is told to pass over the GCC-only warning
# switches); any finding fails the target. TIDY_DIRS narrows it (CI checks the program's own
# sources, `make tidy TIDY_DIRS='src|tools'`, and leaves the tests to a developer's full run).
CLANG_TIDY ?= clang-tidy-14
RUN_CLANG_TIDY ?= run-clang-tidy-14
TIDY_DIRS ?= src|tests|bench|fuzz|tools
tidy: bootstrap $(BUILD)/release/build.ninja
	$(RUN_CLANG_TIDY) -clang-tidy-binary $(CLANG_TIDY) -p $(BUILD)/release -j $(JOBS) -quiet \
	  -extra-arg=-Wno-unknown-warning-option '^$(CURDIR)/($(TIDY_DIRS))/'

# The sanitizer build at -O1 with line tables only (-g1), the test programs' own files at -O0:
# stack traces keep their files and lines, and it compiles in well under half the time of -O2 -g.
asan: bootstrap
	cmake -S . -B $(BUILD)/asan $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBGK_SANITIZE=address,undefined \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
	  -DBGK_TEST_COMPILE_OPTIONS=-O0
	cmake --build $(BUILD)/asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir $(BUILD)/asan --output-on-failure -j $(JOBS)

tsan: bootstrap
	cmake -S . -B $(BUILD)/tsan $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBGK_SANITIZE=thread
	cmake --build $(BUILD)/tsan -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1 ctest --test-dir $(BUILD)/tsan --output-on-failure -L threaded

# Lock contracts: everything built with clang's thread-safety analysis, its findings as errors
# (clang's unused-lambda-capture, which GCC does not have, stays a warning here). No debug
# information: the build is only for its warnings.
thread-safety: bootstrap
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)/thread-safety $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=None \
	  -DCMAKE_CXX_FLAGS="-Wthread-safety -Werror -Wno-error=unused-lambda-capture"
	cmake --build $(BUILD)/thread-safety -j $(JOBS)

# Windows: the cross build with MinGW-w64 (bgkestrel.exe and hs_log_reader.exe with data/ and
# overlay/ copied beside them in $(BUILD)/windows/bin), and its tests under Wine.
WINDOWS_BUILD = $(BUILD)/windows
$(WINDOWS_BUILD)/build.ninja: CMakeLists.txt cmake/mingw-w64-x86_64.cmake | bootstrap
	cmake -S . -B $(WINDOWS_BUILD) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_CROSSCOMPILING_EMULATOR=wine -DBGK_TEST_PATH_PREFIX=Z:

windows: bootstrap $(WINDOWS_BUILD)/build.ninja
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target bgkestrel hs_log_reader_cli bgk_runtime_files

windows-test: windows $(BUILD)/release/build.ninja
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	cmake --build $(BUILD)/release -j $(JOBS) --target bgkestrel hs_log_reader_cli
	WINDOWS_BUILD=$(WINDOWS_BUILD) LINUX_BIN=$(BUILD)/release/bin JOBS=$(JOBS) ./tools/windows_test.sh

# Every C++ file of the project is as clang-format writes it (the repository's .clang-format).
format-check:
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

clean:
	rm -rf $(BUILD)
