#!/usr/bin/env bash
# What a user of a desktop session meets: one orlune per session, a tray that starts
# after the program, a left click on the icon, keep-awake that cannot be held (said at
# start, its menu item unavailable), settings that cannot be saved, and no noise on
# standard error. Every wait is bounded.
# Usage (under an X server, as xvfb-run gives one): live_session_test.sh ORLUNE
set -uo pipefail
orlune=$1
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
private_work session 'pids[@]'
pids=()
for tool in trayer xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/deps.sh)"; exit 1; }
done

export QT_QPA_PLATFORM=xcb
# No bus reaches logind here, whatever the machine has: keep-awake cannot be held.
unset DBUS_SESSION_BUS_ADDRESS
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/no-bus
# A private session: its own XDG folders.
session() {
  export HOME=$work/$1/home XDG_CONFIG_HOME=$work/$1/config XDG_DATA_HOME=$work/$1/data
  export XDG_CACHE_HOME=$work/$1/cache XDG_STATE_HOME=$work/$1/state
  export XDG_RUNTIME_DIR=$work/$1/runtime
  mkdir -p "$HOME" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
}
# Stops an orlune and checks its orderly end.
stop() {
  kill -TERM "$1"
  if within 30 gone "$1"; then
    wait "$1" || fail "exit status $? after SIGTERM"
  else
    fail "orlune did not quit within 30 s of SIGTERM"
  fi
}
report() { show "standard error of orlune ($1)" "$1"; }

# Two started at once: one runs, the other names it and leaves with status 0.
session twins
"$orlune" 2>"$work/a.err" &
a=$!
"$orlune" 2>"$work/b.err" &
b=$!
pids+=("$a" "$b")
eitherGone() { gone "$a" || gone "$b"; }
if ! within 30 eitherGone; then
  fail "two orlune run at once in one session"
  stop "$a"
  stop "$b"
  report "$work/a.err"
  exit 1
fi
if gone "$a"; then
  first=$b second=$a
else
  first=$a second=$b
fi
wait "$second"
status=$?
[ "$status" = 0 ] || fail "the second orlune left with status $status"
[ "$first" = "$a" ] && out=$work/b.err || out=$work/a.err
[ "$first" = "$a" ] && kept=$work/a.err || kept=$work/b.err
grep -qx "orlune: already running in this session (process $first); this one stops" "$out" ||
  fail "the second orlune did not say which process runs: $(cat "$out")"
within 30 running "$kept" || fail "the first orlune does not run"
kill -0 "$first" 2>/dev/null || fail "the first orlune is gone"
# Once it quit, the next start runs.
stop "$first"
"$orlune" 2>"$work/c.err" &
c=$!
pids+=("$c")
within 30 running "$work/c.err" || fail "after the first quit, a new orlune did not run"
stop "$c"
((failures)) && report "$kept" && report "$out"

# A tray that starts after the program: the icon appears in it, and the program says so.
session tray
err=$work/tray.err
"$orlune" 2>"$err" &
o=$!
pids+=("$o")
within 30 running "$err" || { report "$err"; exit 1; }
grep -q '^orlune: no system tray runs yet' "$err" || fail "no word of the missing tray"
# No bus reaches logind: keep-awake is found unavailable at start, before any click.
unavailable() { grep -q '^orlune: keep-awake is not available: ' "$err"; }
within 15 unavailable || fail "keep-awake failing was not said at start"
start_tray
within 30 icon_embedded || fail "the icon was not embedded in a tray started later"
said() { grep -q '^orlune: a system tray started; the status menu is in it now$' "$err"; }
within 10 said || fail "the program did not say that the tray appeared"

# A left click opens the menu.
if icon_embedded; then
  menu_open && fail "a menu was open before the click"
  open_menu || fail "a left click on the icon did not open the menu"
  # "Caffeinate", the second item, is unavailable: the keys pass over it to "Snippets".
  xdotool key Down Down Return
  snippets() { xwininfo -root -tree 2>/dev/null | grep -q '^     0x[0-9a-f]* "Snippets":'; }
  within 10 snippets || fail "the keys did not pass over the unavailable keep-awake to Snippets"
  [ "$(grep -c '^orlune: keep-awake is not available: ' "$err")" = 1 ] ||
    fail "keep-awake failing was not said exactly once"
fi
stop "$o"
# Nothing but the program's own lines, and no error among them.
noise=$(grep -v '^orlune: ' "$err")
[ -z "$noise" ] || fail "lines not of the program's own form: $noise"
grep -q '^orlune: error' "$err" && fail "an error line on a run without errors"
((failures)) && report "$err"

# Settings that cannot be saved: the running line says so and names no settings file.
session unsaved
rmdir "$XDG_CONFIG_HOME" 2>/dev/null
echo "not a folder" >"$XDG_CONFIG_HOME"
err=$work/unsaved.err
"$orlune" 2>"$err" &
u=$!
pids+=("$u")
within 30 running "$err" || { report "$err"; exit 1; }
grep -q '^orlune: running (process [0-9]*; settings are not saved)$' "$err" ||
  fail "the running line does not say that settings are not saved"
grep -q 'settings in ' "$err" && fail "a settings file is named although nothing is saved"
stop "$u"
((failures)) && report "$err"

((failures)) && exit 1
echo "one orlune per session; a late tray shows the icon; failures are told once"
