#!/usr/bin/env bash
# The Windows build under Wine: every library's unit tests, the command lines' output against
# the Linux build's byte for byte, and the log tracker finding a session in a Windows log place.
# Then where the programs keep their files in the Windows user's folders: log.config written by
# setup-logging under %LOCALAPPDATA%, the player's own files under %APPDATA% when the program
# folder cannot be written. Runs in a temporary Wine prefix of its own, removed at the end.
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
READONLY_BIN=""  # a read-only view of the program folder, when one could be mounted
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  # The prefix is removed only once nothing is mounted in it (the view shows the build's files).
  if [ -n "$READONLY_BIN" ] && ! umount "$READONLY_BIN" >/dev/null 2>&1; then
    echo "windows-test: $READONLY_BIN is still mounted; $WINEPREFIX is left in place" >&2
    return
  fi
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
# Debian ships cpp-httplib as a header of declarations whose code is compiled into a Linux
# shared library, so there is nothing to build it from for Windows: the cross build leaves the
# browser mode out, and the program must say so plainly instead of starting.
status=0
said=$(wine "$WIN_BIN/bgkestrel.exe" --serve </dev/null 2>&1 >/dev/null) || status=$?
said=$(tr -d '\r' <<<"$said")
if [ "$status" -eq 2 ] && [ "$said" = "bgkestrel: this build has no browser mode (cpp-httplib was not found)" ]; then
  check ok "bgkestrel.exe --serve refuses with one clear line (no browser mode in this build)"
else
  printf 'status %s: %s\n' "$status" "$said"
  check failed "bgkestrel.exe --serve refuses with one clear line (no browser mode in this build)"
fi
echo "windows-test: --serve pages over 127.0.0.1: skipped, cpp-httplib cannot be cross-built for MinGW from Debian's package"
# -------------------------------------------------------------------------------------------

# A Windows folder of the prefix's user, as a Windows path and as the Linux path behind it.
win_folder() { wine cmd /c "echo %$1%" </dev/null 2>/dev/null | tr -d '\r'; }
json_member() {  # json_member KEY...: the member of standard input's JSON document at that path
  python3 -c 'import json, sys
d = json.load(sys.stdin)
for k in sys.argv[1:]:
    d = d[int(k)] if isinstance(d, list) else d[k]
print(d)' "$@"
}

# setup-logging without --prefix on Windows: the game's settings folder under %LOCALAPPDATA%.
local_win=$(win_folder LOCALAPPDATA)
local_dir=$(winepath -u "$local_win" 2>/dev/null)
config="$local_dir/Blizzard/Hearthstone/log.config"
status=0
doc=$(wine "$WIN_BIN/bgkestrel.exe" setup-logging </dev/null 2>/dev/null) || status=$?
file=$(json_member setup_logging 0 file <<<"$doc" 2>/dev/null || true)
if [ "$status" -eq 0 ] && [ "$file" = "$local_win\\Blizzard\\Hearthstone\\log.config" ] &&
  [ "$(cat "$config" 2>/dev/null)" = "$(printf '[Power]\nLogLevel=1\nFilePrinting=True\nVerbose=True')" ]; then
  check ok "setup-logging writes log.config under %LOCALAPPDATA%\\Blizzard\\Hearthstone"
else
  printf 'status %s: %s\n' "$status" "$doc" | head -8
  check failed "setup-logging writes log.config under %LOCALAPPDATA%\\Blizzard\\Hearthstone"
fi

# The player's own files (learned cards, settings): beside the program when its folder can be
# written, else in %APPDATA%\bgkestrel. The unwritable folder is a read-only view of the program
# folder, made where this machine allows a mount.
learned_file() {  # learned_file EXE: where `cards --learned` keeps the learned cards
  wine "$1" cards --learned </dev/null 2>/dev/null | json_member learned file 2>/dev/null || true
}
win_bin_win=$(winepath -w "$WIN_BIN" 2>/dev/null)
if [ "$(learned_file "$WIN_BIN/bgkestrel.exe")" = "$win_bin_win\\learned_cards.json" ]; then
  check ok "the player's files stay beside a writable program"
else
  check failed "the player's files stay beside a writable program"
fi
appdata_win=$(win_folder APPDATA)
appdata_dir=$(winepath -u "$appdata_win" 2>/dev/null)
mkdir -p "$WINEPREFIX/readonly_bin"
if mount --bind "$WIN_BIN" "$WINEPREFIX/readonly_bin" >/dev/null 2>&1; then
  READONLY_BIN="$WINEPREFIX/readonly_bin"
  if mount -o remount,ro,bind "$READONLY_BIN" >/dev/null 2>&1 && ! touch "$READONLY_BIN/.probe" 2>/dev/null; then
    if [ "$(learned_file "$READONLY_BIN/bgkestrel.exe")" = "$appdata_win\\bgkestrel\\learned_cards.json" ] &&
      [ -d "$appdata_dir/bgkestrel" ]; then
      check ok "the player's files go to %APPDATA%\\bgkestrel when the program folder is read-only"
    else
      check failed "the player's files go to %APPDATA%\\bgkestrel when the program folder is read-only"
    fi
  else
    echo "windows-test: read-only program folder: skipped, the view could not be made read-only here"
  fi
  umount "$READONLY_BIN" >/dev/null 2>&1 && READONLY_BIN=""
else
  echo "windows-test: read-only program folder: skipped, this machine allows no mount (the unit tests check the fallback)"
fi

if [ "$fail" -ne 0 ]; then
  echo "windows-test: FAILED"
  exit 1
fi
echo "windows-test: all checks passed"
