#!/usr/bin/env bash
# `make run` while the overlay has no windows: the bundled demo match is played turn by turn
# into a temporary session folder, as the game writes it, and `bgkestrel --headless` follows it
# live, printing one "[diag]" line per turn. SPEED=4 plays four times as fast.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${BIN:-build/release/bin}
speed=${SPEED:-1}
log=${DEMO_LOG:-data/demo/Power.log}
tmp=$(mktemp -d)
writer=""
overlay=""
cleanup() {
  [ -n "$writer" ] && kill "$writer" 2>/dev/null || true
  [ -n "$overlay" ] && kill "$overlay" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
session="$tmp/Hearthstone_$(date +%Y_%m_%d_%H_%M_%S)"
mkdir -p "$session"
: > "$session/Power.log"
"$bin/bgkestrel" --headless --log "$tmp" &
overlay=$!
python3 tools/demo_match/play_demo.py --speed "$speed" "$log" "$session/Power.log" &
writer=$!
wait "$writer"
writer=""
# Two pump cycles to show the last turn, then stop the overlay as Ctrl+C would.
sleep 3
kill -INT "$overlay"
wait "$overlay" || true
overlay=""
