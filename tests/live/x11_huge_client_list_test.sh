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
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
need_tools xdotool
private_work x11
let_go_at_exit super
private_x11_session "$work"

start_window alpha Alpha
start_window beta Beta
start_orlune
for w in "$alpha" "$beta"; do
  activate "$w" || fail "window $w could not be activated"
done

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
  within 5 panel_shown || fail "the switcher panel was not on screen while Super was held"
  xdotool keyup super
  within 5 is_active "$to" || fail "Super+Tab did not switch to window $to"
  within 5 panel_hidden || fail "the switcher panel stayed on screen"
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

((failures)) && finish
echo "with 250,000 made-up windows listed, the switcher showed within $slowest ms and the program grew by $grown MB"
