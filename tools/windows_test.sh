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
check() {  # check ok|failed NAME: report one check's result
  if [ "$1" = ok ]; then echo "windows-test: $2: ok"; else echo "windows-test: $2: FAILED"; fail=1; fi
}

echo "windows-test: preparing a Wine prefix in $WINEPREFIX"
# One Wine server for the whole run, started apart from every output: a server started by a
# test program would inherit that program's output pipes and keep ctest waiting on them.
wineserver --persistent </dev/null >/dev/null 2>&1
wineboot --init </dev/null >/dev/null 2>&1

echo "windows-test: unit tests under Wine"
if ctest --test-dir "$WINDOWS_BUILD" --output-on-failure -j "$JOBS" </dev/null; then
  check ok "unit tests"
else
  check failed "unit tests"
fi

# What is copied to a Windows machine: the programs need only Windows' own DLLs, and the data and
# page folders beside them are copies (links need rights a Windows user seldom has).
for exe in bgkestrel hs_log_reader; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$WIN_BIN/$exe.exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
  foreign=$(grep -vxE 'kernel32\.dll|msvcrt\.dll|ucrtbase\.dll|api-ms-win-.*\.dll|shell32\.dll|user32\.dll|advapi32\.dll|ws2_32\.dll|ole32\.dll' <<<"$dlls" || true)
  if [ -z "$foreign" ]; then check ok "$exe.exe needs only system DLLs"; else
    echo "$foreign"; check failed "$exe.exe needs only system DLLs"; fi
done
if [ -d "$WIN_BIN/data" ] && [ -d "$WIN_BIN/overlay" ] && [ -z "$(find "$WIN_BIN" -type l)" ]; then
  check ok "data/ and overlay/ copied beside the programs"
else
  check failed "data/ and overlay/ copied beside the programs"
fi

# The same command on both builds, from the source folder, gives the same bytes; the state's
# timestamp is the one member that may differ.
mask_time() { sed -E 's/("timestamp": )[0-9.]+/\1T/'; }
same_output() {  # same_output NAME ARGS...
  local name=$1
  shift
  local linux windows
  linux=$("$LINUX_BIN/bgkestrel" "$@" 2>/dev/null | mask_time | od -An -tx1 | tr -d ' \n')
  windows=$(wine "$WIN_BIN/bgkestrel.exe" "$@" </dev/null 2>/dev/null | mask_time | od -An -tx1 | tr -d ' \n')
  if [ -n "$linux" ] && [ "$linux" = "$windows" ]; then
    check ok "$name: same bytes as on Linux"
  else
    check failed "$name: same bytes as on Linux"
  fi
}
same_output "replay data/demo/Power.log" replay data/demo/Power.log
same_output "state --replay data/demo/Power.log --seed 1" state --replay data/demo/Power.log --seed 1

# A session in the game's log place under the Windows user's profile, inside the prefix.
profile_win=$(wine cmd /c 'echo %USERPROFILE%' </dev/null 2>/dev/null | tr -d '\r')
profile=$(winepath -u "$profile_win" 2>/dev/null)
session="$profile/AppData/LocalLow/Blizzard Entertainment/Hearthstone/Logs/Hearthstone_2026_01_02_03_04_05"
mkdir -p "$session"
cp data/demo/Power.log "$session/Power.log"
out=$(wine "$WIN_BIN/hs_log_reader.exe" --replay </dev/null 2>/dev/null || true)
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
