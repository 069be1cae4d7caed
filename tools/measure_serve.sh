#!/usr/bin/env bash
# What the browser mode costs beyond --headless: `bgkestrel --headless` and `bgkestrel --serve`
# with five pages' event streams open (top_left, top_right, left, right, settings, each fed one
# state a second), each following the demo match as it is written, under /usr/bin/time.
# RUNS runs of each (default 3); prints the median CPU share of one core of each and the
# difference. The browsers' own cost is not counted: only the program's.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${BIN:-build/release/bin}
speed=${SPEED:-1}
runs=${RUNS:-3}
command -v curl >/dev/null || { echo "measure_serve: needs curl" >&2; exit 1; }

one_run() {  # mode -> prints the CPU percent of one core
  local mode=$1 tmp session pid
  tmp=$(mktemp -d)
  session="$tmp/Hearthstone_2026_01_01_00_00_00"
  mkdir -p "$session"
  : > "$session/Power.log"
  /usr/bin/time -f "%e %U %S" -o "$tmp/time.txt" "$bin/bgkestrel" "--$mode" --log "$tmp" \
    > "$tmp/out.txt" 2>&1 &
  pid=$!
  local streams=()
  if [ "$mode" = serve ]; then
    for _ in $(seq 1 100); do grep -q '^\[serve\] left: ' "$tmp/out.txt" && break; sleep 0.1; done
    local base
    base=$(sed -n 's|^\[serve\] left: \(http://[^/]*\)/left.html?\(.*\)$|\1 \2|p' "$tmp/out.txt")
    read -r origin query <<< "$base"
    for page in top_left top_right left right settings; do
      curl -sN "$origin/events?page=$page.html&$query" > /dev/null 2>&1 &
      streams+=($!)
    done
  fi
  python3 tools/demo_match/play_demo.py --speed "$speed" data/demo/Power.log "$session/Power.log" \
    2>/dev/null
  sleep 3
  kill -INT "$(pgrep -P "$pid" -x bgkestrel)"
  wait "$pid" || true
  for s in "${streams[@]}"; do kill "$s" 2>/dev/null || true; done
  read -r elapsed user sys < "$tmp/time.txt"
  python3 -c "import sys; e,u,s=map(float,sys.argv[1:]); print(f'{100*(u+s)/e:.3f}')" \
    "$elapsed" "$user" "$sys"
  rm -rf "$tmp"
}

declare -A results
for mode in headless serve; do
  for _ in $(seq 1 "$runs"); do results[$mode]+="$(one_run "$mode") "; done
done
python3 - "${results[headless]}" "${results[serve]}" <<'PY'
import statistics, sys
h = [float(x) for x in sys.argv[1].split()]
s = [float(x) for x in sys.argv[2].split()]
mh, ms = statistics.median(h), statistics.median(s)
print(f"--headless: median CPU {mh:.2f}% of one core over {len(h)} runs {h}")
print(f"--serve, five pages connected: median CPU {ms:.2f}% of one core over {len(s)} runs {s}")
print(f"--serve beyond --headless: {ms - mh:+.2f} points of one core")
PY
