#!/usr/bin/env bash
# orlune live on an X server with a window manager, after another client wrote 250,000
# made-up windows into the window manager's client list: Super+Tab still shows the
# switcher within 300 ms (beyond what a switch on the honest list took) and switches,
# and the program's memory grows by less than 20 MB over several switches. Every wait
# is bounded.
# Usage (under with_window_manager.sh): x11_huge_client_list_test.sh ORLUNE TEST-WINDOW
# with ORLUNE_HOSTILE_CLIENT naming the test's X client.
set -uo pipefail
orlune=$1
test_window=$2
hostile=${ORLUNE_HOSTILE_CLIENT:?}
for tool in xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/orlune-x11.XXXXXX") || exit 1
pid= alpha_pid= beta_pid=
cleanup() {
  xdotool keyup super 2>/dev/null
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  for p in $alpha_pid $beta_pid; do kill -KILL "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"

private_x11_session "$work"
export QT_QPA_PLATFORM=xcb XDG_SESSION_TYPE=x11
unset WAYLAND_DISPLAY

start_window() {
  "$test_window" "$1" >"$work/$1" &
  eval "${2}_pid=\$!"
  within 10 grep -q '^ready ' "$work/$1" || { echo "FAIL: the test window $1 did not start"; exit 1; }
  sed -n 's/^ready //p' "$work/$1" | head -n 1
}
alpha=$(start_window Alpha alpha)
beta=$(start_window Beta beta)

"$orlune" >"$work/stdout" 2>"$work/stderr" &
pid=$!
within 30 running || { echo "FAIL: orlune did not report that it runs"; cat "$work/stderr"; exit 1; }
for w in "$alpha" "$beta"; do
  xdotool windowactivate --sync "$w" && within 5 is_active "$w" || fail "window $w could not be activated"
done

panel() { [ -n "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null)" ]; }
no_panel() { ! panel; }
rss() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$pid/status"; }
# One Super+Tab, typed and timed by the test's client: took is how many milliseconds
# after the press the panel was mapped (empty when it never was); the other window
# comes in front on release.
switch() {
  local from=$1 to=$2
  took=
  is_active "$from" || xdotool windowactivate --sync "$from"
  within 5 is_active "$from" || { fail "window $from could not be activated"; return; }
  took=$("$hostile" time-keys super Tab | sed -n 's/^mapped //p')
  within 5 panel || fail "the switcher panel was not on screen while Super was held"
  xdotool keyup super
  within 5 is_active "$to" || fail "Super+Tab did not switch to window $to"
  within 5 no_panel || fail "the switcher panel stayed on screen"
}

# A first switch on the honest list: whatever the switcher makes once is made.
switch "$beta" "$alpha"
echo "on the honest list the switcher showed after $took ms"
# What the machine's load costs any switch is allowed on top of the bound.
limit=$((300 + ${took:-0}))
sleep 0.5
before=$(rss)

slowest=0
for round in 1 2 3; do
  # The list is written again each time, in case the window manager rewrote it.
  "$hostile" bogus-clients 250000 >"$work/hostile" || fail "the made-up client list could not be written"
  length=$(sed -n 's/^done //p' "$work/hostile")
  ((length >= 250000)) || fail "the client list holds $length windows"
  sleep 0.5  # the program hears of the new list
  if ((round % 2)); then switch "$alpha" "$beta"; else switch "$beta" "$alpha"; fi
  [ -n "$took" ] || { fail "the switcher panel did not show in round $round"; continue; }
  echo "round $round: the switcher showed after $took ms"
  ((took > slowest)) && slowest=$took
done
((slowest <= limit)) || fail "the switcher took $slowest ms (more than $limit) to show with 250,000 made-up windows listed"

sleep 0.5
after=$(rss)
grown=$(((after - before) / 1024))
echo "memory: $before kB before, $after kB after ($grown MB more)"
((after - before < 20 * 1024)) || fail "the program grew by $grown MB"
[ "$(grep -c 'lists more than 4096 windows' "$work/stderr")" = 1 ] ||
  fail "the cut list was not said once"

if ((failures)); then
  echo "--- standard error of orlune:"
  cat "$work/stderr"
  exit 1
fi
echo "with 250,000 made-up windows listed, the switcher showed within $slowest ms and the program grew by $grown MB"
