#!/usr/bin/env bash
# `make run`: the bundled demo match is played turn by turn into a temporary session folder, as
# the game writes it, and the overlay follows it live. MODE=windows opens the overlay's windows
# (close them with the close button to stop); MODE=serve (the default without a desktop) serves
# the overlay pages to a browser on this machine, prints their addresses and, with a desktop,
# opens the streaming canvas in the default browser; MODE=headless prints one "[diag]" line per
# turn. serve and headless stop a few seconds after the last turn. SPEED=4 plays four times as
# fast.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${BIN:-build/release/bin}
speed=${SPEED:-1}
log=${DEMO_LOG:-data/demo/Power.log}
mode=${MODE:-serve}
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
case "$mode" in
  windows) "$bin/bgkestrel" --log "$tmp" & ;;
  serve) "$bin/bgkestrel" --serve ${PORT:+--port "$PORT"} --log "$tmp" > >(tee "$tmp/serve.out") 2>&1 & ;;
  *) "$bin/bgkestrel" --headless --log "$tmp" & ;;
esac
overlay=$!
if [ "$mode" = serve ]; then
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
fi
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
# A few pump cycles to show the last turn, then stop the overlay as Ctrl+C would.
sleep "${LINGER:-5}"
kill -INT "$overlay"
wait "$overlay" || true
overlay=""
