#!/usr/bin/env bash
# The running overlay's cost: `bgkestrel --headless` following the demo match as it is written
# (one turn every 3 seconds), under /usr/bin/time. Prints the CPU share of one core over the
# whole run and the maximum resident memory.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${BIN:-build/release/bin}
speed=${SPEED:-1}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
session="$tmp/Hearthstone_2026_01_01_00_00_00"
mkdir -p "$session"
: > "$session/Power.log"
/usr/bin/time -f "%e %U %S %M" -o "$tmp/time.txt" "$bin/bgkestrel" --headless --log "$tmp" \
  > "$tmp/out.txt" 2>&1 &
overlay=$!
python3 tools/demo_match/play_demo.py --speed "$speed" data/demo/Power.log "$session/Power.log" \
  2>/dev/null
sleep 3
kill -INT "$(pgrep -P "$overlay" -x bgkestrel)"
wait "$overlay" || true
read -r elapsed user sys maxkb < "$tmp/time.txt"
python3 - "$elapsed" "$user" "$sys" "$maxkb" "$(grep -c '^\[diag\]' "$tmp/out.txt")" <<'PY'
import sys
e, u, s, kb, lines = float(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
print(f"headless following the demo: {e:.1f} s, CPU {100 * (u + s) / e:.2f}% of one core "
      f"(user {u:.2f} s, sys {s:.2f} s), {kb / 1024:.1f} MB max resident, {lines} [diag] lines")
PY
