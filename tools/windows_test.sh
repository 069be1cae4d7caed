#!/usr/bin/env bash
# The Windows build under Wine: every library's unit tests, the command lines' output against
# the Linux build's byte for byte, and the log tracker finding a session in a Windows log place.
# Runs in a temporary Wine prefix of its own, removed at the end.
#   WINDOWS_BUILD  the cross build folder (build/windows)
#   LINUX_BIN      the Linux build's program folder (build/release/bin)
#   JOBS           test programs run at once
set -euo pipefail
cd "$(dirname "$0")/.."
WINDOWS_BUILD=${WINDOWS_BUILD:-build/windows}
LINUX_BIN=${LINUX_BIN:-build/release/bin}
JOBS=${JOBS:-2}
WIN_BIN=$WINDOWS_BUILD/bin

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts in the prefix
WINEPREFIX=$(mktemp -d /tmp/bgk-wine.XXXXXX)
export WINEPREFIX
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
# Settings of the developer's own machine must not steer the programs under test.
unset BGKESTREL_LOG_DIR BGKESTREL_FALLBACK_DIR

fail=0
check() {  # check NAME: report one check's result from the status of the last command
  if [ "$1" = ok ]; then echo "windows-test: $2: ok"; else echo "windows-test: $2: FAILED"; fail=1; fi
}

echo "windows-test: preparing a Wine prefix in $WINEPREFIX"
wineboot --init >/dev/null 2>&1
wineserver --wait

echo "windows-test: unit tests under Wine"
if ctest --test-dir "$WINDOWS_BUILD" --output-on-failure -j "$JOBS"; then
  check ok "unit tests"
else
  check failed "unit tests"
fi

# The same command on both builds, from the source folder, gives the same bytes; the state's
# timestamp is the one member that may differ.
mask_time() { sed -E 's/("timestamp": )[0-9.]+/\1T/'; }
same_output() {  # same_output NAME ARGS...
  local name=$1
  shift
  local linux windows
  linux=$("$LINUX_BIN/bgkestrel" "$@" 2>/dev/null | mask_time | od -An -tx1 | tr -d ' \n')
  windows=$(wine "$WIN_BIN/bgkestrel.exe" "$@" 2>/dev/null | mask_time | od -An -tx1 | tr -d ' \n')
  if [ -n "$linux" ] && [ "$linux" = "$windows" ]; then
    check ok "$name: same bytes as on Linux"
  else
    check failed "$name: same bytes as on Linux"
  fi
}
same_output "replay data/demo/Power.log" replay data/demo/Power.log
same_output "state --replay data/demo/Power.log --seed 1" state --replay data/demo/Power.log --seed 1

# A session in the game's log place under the Windows user's profile, inside the prefix.
profile_win=$(wine cmd /c 'echo %USERPROFILE%' 2>/dev/null | tr -d '\r')
profile=$(winepath -u "$profile_win" 2>/dev/null)
session="$profile/AppData/LocalLow/Blizzard Entertainment/Hearthstone/Logs/Hearthstone_2026_01_02_03_04_05"
mkdir -p "$session"
cp data/demo/Power.log "$session/Power.log"
out=$(wine "$WIN_BIN/hs_log_reader.exe" --replay 2>/dev/null || true)
want="  Latest Power.log:       $profile_win\\AppData\\LocalLow\\Blizzard Entertainment\\Hearthstone\\Logs\\Hearthstone_2026_01_02_03_04_05\\Power.log"
if grep -qxF -- "$want" <<<"$out" && grep -qxF "  === FINAL STATE ===" <<<"$out"; then
  check ok "hs_log_reader.exe finds the session under %USERPROFILE%"
else
  printf '%s\n' "$out" | head -8
  check failed "hs_log_reader.exe finds the session under %USERPROFILE%"
fi

# --- bgkestrel.exe --serve: the browser mode answering the pages on loopback -----------------
# The browser mode arrives with its own change; its check goes here: start
# `wine "$WIN_BIN/bgkestrel.exe" --serve` on a free loopback port, fetch each page and the state
# over 127.0.0.1, compare with the Linux build's answers, and stop the program.
# -------------------------------------------------------------------------------------------

if [ "$fail" -ne 0 ]; then
  echo "windows-test: FAILED"
  exit 1
fi
echo "windows-test: all checks passed"
