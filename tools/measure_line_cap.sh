#!/usr/bin/env bash
# What one runaway line costs: `hs_log_reader --replay` of a log holding a game start and then
# MB megabytes (500 by default) without a line break, made in a temporary folder and removed
# afterwards, under /usr/bin/time. Prints the maximum resident memory of RUNS runs (3 by
# default) and their median, beside the same for the game start alone.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${BIN:-build/release/bin}
mb=${MB:-500}
runs=${RUNS:-3}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
start="D 10:00:00.0000000 GameState.DebugPrintPower() - CREATE_GAME"
printf '%s\n' "$start" > "$tmp/small.log"
cp "$tmp/small.log" "$tmp/long.log"
head -c $((mb * 1024 * 1024)) /dev/zero | tr '\0' 'x' >> "$tmp/long.log"
median_kb() {
  local log=$1 i
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f "%M" -o "$tmp/time.txt" "$bin/hs_log_reader" --log "$log" --replay "$log" \
      > /dev/null 2>&1
    cat "$tmp/time.txt"
  done | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'
}
small=$(median_kb "$tmp/small.log")
long=$(median_kb "$tmp/long.log")
awk -v s="$small" -v l="$long" -v mb="$mb" -v n="$runs" 'BEGIN {
  printf "hs_log_reader --replay, median of %d runs: game start alone %.1f MB max resident; " \
         "with a %d MB unterminated line %.1f MB\n", n, s / 1024, mb, l / 1024 }'
