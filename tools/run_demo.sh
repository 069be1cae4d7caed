#!/usr/bin/env bash
# `make run`: the bundled demo match is played turn by turn into a temporary session folder, as
# the game writes it, and the overlay follows it live. MODE=windows opens the overlay's windows
# (close them with the close button to stop); MODE=headless prints one "[diag]" line per turn
# and stops a few seconds after the last turn; MODE=serve runs the browser mode. SPEED=4 plays
# four times as fast.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${BIN:-build/release/bin}
speed=${SPEED:-1}
log=${DEMO_LOG:-data/demo/Power.log}
mode=${MODE:-headless}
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
case "$mode" in
  windows) "$bin/bgkestrel" --log "$tmp" & ;;
  serve) "$bin/bgkestrel" --serve --log "$tmp" & ;;
  *) "$bin/bgkestrel" --headless --log "$tmp" & ;;
esac
overlay=$!
python3 tools/demo_match/play_demo.py --speed "$speed" "$log" "$session/Power.log" &
writer=$!
if [ "$mode" = windows ]; then
  # The windows stay until the player closes them (or a reset hands over to a new instance,
  # which keeps following the same folder until it is closed too).
  wait "$overlay" || true
  overlay=""
  while pgrep -f -- "bgkestrel --log $tmp" > /dev/null; do sleep 1; done
  exit 0
fi
wait "$writer"
writer=""
# Two pump cycles to show the last turn, then stop the overlay as Ctrl+C would.
sleep 3
kill -INT "$overlay"
wait "$overlay" || true
overlay=""
