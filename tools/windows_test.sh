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

# A Windows folder of the prefix's user, as a Windows path and as the Linux path behind it.
win_folder() { wine cmd /c "echo %$1%" </dev/null 2>/dev/null | tr -d '\r'; }
json_member() {  # json_member KEY...: the member of standard input's JSON document at that path
  python3 -c 'import json, sys
d = json.load(sys.stdin)
for k in sys.argv[1:]:
    d = d[int(k)] if isinstance(d, list) else d[k]
print(d)' "$@"
}

# --- bgkestrel.exe --serve: the browser mode answering the pages on loopback -----------------
# The Windows program serves; this machine's own tools ask, as a browser on the player's
# machine would: the page's bytes with the token, the refusals the Linux build makes (no or a
# wrong token, another Host or Origin, a climb out of the page folder, also with backslashes, a
# device name, an unknown method, a body over 64 KB), the demo game's state over the event
# stream; then the reset button's relaunch (same address and token, the log folder's name with
# a space and non-Latin letters handed on intact) and the close button, after which the address
# answers no more.
serve_started=$(date +%s.%N)
serve_dir=$(mktemp -d /tmp/bgk-serve.XXXXXX)
serve_logs="$serve_dir/Logs ゆうき"
mkdir -p "$serve_logs/Hearthstone_2026_01_01_10_00_00"
cp data/demo/Power.log "$serve_logs/Hearthstone_2026_01_01_10_00_00/Power.log"
serve_out="$serve_dir/serve.txt"
: >"$serve_out"
want_state=$("$LINUX_BIN/bgkestrel" state --replay data/demo/Power.log --seed 1 2>/dev/null || true)
want_turn=$(json_member meta turn <<<"$want_state" 2>/dev/null || true)
want_hero=$(json_member meta hero <<<"$want_state" 2>/dev/null || true)
wine "$WIN_BIN/bgkestrel.exe" --serve --log "$(winepath -w "$serve_logs")" </dev/null >"$serve_out" 2>&1 &
serve_pid=$!
left_url=""
for _ in $(seq 1 600); do
  left_url=$(sed -n 's/^\[serve\] left: \(http:[^[:space:]]*\).*$/\1/p' "$serve_out" | head -1 || true)
  [ -n "$left_url" ] || ! kill -0 "$serve_pid" 2>/dev/null && break
  sleep 0.1
done
origin=${left_url%%/left.html*}
token=${left_url##*token=}
host=${origin#http://}
http_status() {  # http_status OUT ARGS...: the status of a curl request; the body in OUT
  local out=$1
  shift
  curl -s --max-time 10 -o "$out" -w '%{http_code}' "$@" 2>/dev/null || true
}
# The top-left page's event stream: "TURN HERO" of the newest state once the demo's last turn
# shows, or 30 seconds after the first state of the demo game (a live reader that falls behind
# shows as an earlier turn), or nothing within 60 seconds.
serve_state() {
  python3 - "$host" "$token" "$want_turn" <<'PY'
import http.client, json, sys, time
host, token, want = sys.argv[1], sys.argv[2], sys.argv[3]
deadline = time.monotonic() + 60
seen = None
c = http.client.HTTPConnection(host, timeout=10)
c.request("GET", "/events?page=top_left.html&token=" + token)
r = c.getresponse()
if r.status != 200:
    sys.exit(f"status {r.status}")
while time.monotonic() < deadline:
    line = r.fp.readline()
    if not line:
        break
    if not line.startswith(b"data: "):
        continue
    event = json.loads(line[6:])
    if event.get("fn") != "onState" or not isinstance(event.get("arg"), dict):
        continue
    meta = event["arg"].get("meta") or {}
    if not isinstance(meta.get("turn"), int) or meta["turn"] < 1:
        continue
    if seen is None:
        deadline = min(deadline, time.monotonic() + 30)
    seen = f"{meta['turn']} {meta.get('hero')}"
    if str(meta["turn"]) == want:
        break
if seen:
    print(seen)
PY
}
served_state_ok() {  # served_state_ok "TURN HERO": the demo game's state at its last turn
  local turn=${1%% *} hero=${1#* }
  [ -n "$1" ] && [ "$hero" = "$want_hero" ] && [ "$turn" = "$want_turn" ]
}
serve_answers() {  # the server answers the left page with the token
  [ "$(http_status /dev/null "$left_url")" = 200 ]
}

if [ -n "$left_url" ] && [ -n "$want_turn" ] && [ -n "$want_hero" ]; then
  st=$(http_status "$serve_dir/left.html" "$left_url" -D "$serve_dir/headers.txt")
  if [ "$st" = 200 ] && cmp -s "$serve_dir/left.html" overlay/left.html; then
    check ok "bgkestrel.exe --serve: a page with the token is the page file's bytes"
  else
    check failed "bgkestrel.exe --serve: a page with the token is the page file's bytes (status $st)"
  fi
  cookie=$(tr -d '\r' <"$serve_dir/headers.txt" | sed -n 's/^Set-Cookie: \(bgk_token=[0-9a-f]*\);.*SameSite=Strict.*$/\1/p')
  head -c $((64 * 1024 + 1)) /dev/zero | tr '\0' ' ' >"$serve_dir/big.txt"
  refusals=(
    "no token:403:$origin/left.html"
    "a wrong token:403:$origin/left.html?token=${token//?/0}"
    "a foreign Host:403:$left_url -H Host:attacker.example:${host#*:}"
    "a foreign Origin:403:$origin/call/get_comp_lock?token=$token -X POST -d [] -H Origin:http://attacker.example"
    "an encoded climb out of the page folder:404:$origin/%2e%2e/data/demo/Power.log?token=$token"
    "a climb with backslashes:404:$origin/..%5cdata%5cdemo%5cPower.log?token=$token"
    "a device name:404:$origin/nul.html?token=$token"
    "an unknown method:404:$origin/call/format_disk?token=$token -X POST -d []"
    "a body over 64 KB:413:$origin/call/get_comp_lock?token=$token -X POST --data-binary @$serve_dir/big.txt"
    "the token's cookie alone:200:$origin/right.html -H Cookie:$cookie"
  )
  set -f  # the requests' words hold brackets
  for r in "${refusals[@]}"; do
    IFS=: read -r what want_status rest <<<"$r"
    # shellcheck disable=SC2086  # the request's arguments are split on purpose
    st=$(http_status "$serve_dir/body.txt" $rest)
    if [ "$st" = "$want_status" ] && { [ "$st" = 200 ] || ! grep -q "<html\|<!DOCTYPE" "$serve_dir/body.txt"; }; then
      check ok "bgkestrel.exe --serve: $what: $want_status"
    else
      check failed "bgkestrel.exe --serve: $what: $want_status (got $st)"
    fi
  done
  set +f
  # The live reader follows the demo game to its last turn, as it does on Linux.
  seen=$(serve_state || true)
  if served_state_ok "$seen"; then
    check ok "bgkestrel.exe --serve: the event stream delivers the demo game's state ($seen)"
  else
    check failed "bgkestrel.exe --serve: the event stream delivers the demo game's state (got '$seen')"
  fi
  # The reset button: the old instance ends with status 0, a new one answers on the same
  # address with the same token and follows the same log.
  st=$(http_status "$serve_dir/body.txt" "$origin/call/reset_overlay?token=$token" -X POST -d '[]')
  status=0
  for _ in $(seq 1 200); do kill -0 "$serve_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$serve_pid" 2>/dev/null; then
    echo "windows-test: the old instance has not ended 20 s after the reset; stopping it"
    kill -9 "$serve_pid" 2>/dev/null || true
  fi
  wait "$serve_pid" || status=$?
  relaunched=no
  for _ in $(seq 1 300); do serve_answers && relaunched=yes && break; sleep 0.1; done
  seen=""
  [ "$relaunched" = yes ] && seen=$(serve_state || true)
  if [ "$st" = 200 ] && [ "$status" -eq 0 ] && [ "$relaunched" = yes ] && served_state_ok "$seen"; then
    check ok "bgkestrel.exe --serve: reset relaunches on the same address and log"
  else
    echo "reset: status $st, old instance's exit $status, relaunched $relaunched, state '$seen'"
    check failed "bgkestrel.exe --serve: reset relaunches on the same address and log"
  fi
  # The close button ends the (relaunched) instance.
  st=$(http_status "$serve_dir/body.txt" "$origin/call/close_overlay?token=$token" -X POST -d '[]')
  closed=no
  for _ in $(seq 1 200); do
    curl -s --max-time 2 -o /dev/null "$left_url" 2>/dev/null || { closed=yes; break; }
    sleep 0.1
  done
  if [ "$st" = 200 ] && grep -q '"ok": *true' "$serve_dir/body.txt" && [ "$closed" = yes ]; then
    check ok "bgkestrel.exe --serve: close ends the server"
  else
    check failed "bgkestrel.exe --serve: close ends the server"
  fi
else
  kill "$serve_pid" 2>/dev/null || true
  check failed "bgkestrel.exe --serve prints the pages' addresses"
fi
if kill -0 "$serve_pid" 2>/dev/null; then kill "$serve_pid" 2>/dev/null || true; fi
wait "$serve_pid" 2>/dev/null || true
echo "windows-test: --serve checks took $(python3 -c "import sys, time; print(f'{time.time() - float(sys.argv[1]):.1f}')" "$serve_started") s"
if [ "$fail" -ne 0 ]; then tail -20 "$serve_out"; fi
rm -rf "$serve_dir"
# -------------------------------------------------------------------------------------------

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
