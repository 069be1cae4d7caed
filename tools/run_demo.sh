#!/usr/bin/env bash
# `make run` until the native windows exist: the bundled demo match is played turn by turn into
# a temporary session folder, as the game writes it, and `bgkestrel --serve` follows it live and
# serves the overlay pages to a browser on this machine. The page addresses are printed; with a
# desktop the streaming canvas opens in the default browser. SPEED=4 plays four times as fast.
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
  [ -n "$overlay" ] && kill -INT "$overlay" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
session="$tmp/Hearthstone_$(date +%Y_%m_%d_%H_%M_%S)"
mkdir -p "$session"
: > "$session/Power.log"
"$bin/bgkestrel" --serve ${PORT:+--port "$PORT"} --log "$tmp" > >(tee "$tmp/serve.out") 2>&1 &
overlay=$!
for _ in $(seq 1 100); do
  grep -q '^\[serve\] all: ' "$tmp/serve.out" 2>/dev/null && break
  sleep 0.1
done
url=$(sed -n 's/^\[serve\] all: //p' "$tmp/serve.out")
if [ -n "$url" ]; then
  echo
  echo "Open the overlay in a browser on this machine: $url"
  echo
  if { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } && command -v xdg-open >/dev/null; then
    xdg-open "$url" >/dev/null 2>&1 || true
  fi
fi
python3 tools/demo_match/play_demo.py --speed "$speed" "$log" "$session/Power.log" &
writer=$!
wait "$writer"
writer=""
# A few pump cycles to show the last turn, then stop the server as Ctrl+C would.
sleep "${LINGER:-5}"
kill -INT "$overlay"
wait "$overlay" || true
overlay=""
