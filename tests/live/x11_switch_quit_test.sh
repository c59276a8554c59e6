#!/usr/bin/env bash
# orlune live on an X server with a window manager: terminals quit while Super is held
# in a switch. When the highlighted one quits, the switcher goes away and the release
# brings nothing in front; when another one quits, the release brings the highlighted
# one in front. Each check reads what the X server reports. Every wait is bounded.
# Usage (under with_window_manager.sh): x11_switch_quit_test.sh ORLUNE
set -uo pipefail
orlune=$1
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
need_tools xdotool xprop xterm
private_work switch-quit spy_pid
let_go_at_exit super
private_x11_session "$work"

# An xterm titled $1 whose shell ends (and so the terminal quits) when a line is written
# to $work/quit-$1: its window goes to the variable $1, its process to ${1}_pid.
start_terminal() {
  mkfifo "$work/quit-$1"
  xterm -title "$1" -e sh -c 'echo ready >"$0/ready-$1"; read line <"$0/quit-$1"' "$work" "$1" &
  printf -v "${1}_pid" '%s' "$!"
  ended_at_exit+=("${1}_pid")
  within 15 test -e "$work/ready-$1" || { echo "FAIL: the terminal $1 did not start"; finish; }
  within 10 terminal_titled "$1" >/dev/null || { echo "FAIL: the terminal $1 did not show"; finish; }
  printf -v "$1" '%s' "$(terminal_titled "$1")"
}
terminal_titled() { xdotool search --name "^$1\$" 2>/dev/null | head -n 1 | grep .; }
listed() { xprop -root _NET_CLIENT_LIST | grep -qw "$(printf '0x%x' "$1")"; }
unlisted() { ! listed "$1"; }
# Every window the window manager put in front, one per line, from the start of the spy
# (an activation passes through none, 0, which is left out).
fronts() {
  sed -n 's/.*# //p' "$work/spy" | while read -r w; do printf '%d\n' "$w"; done | grep -vx 0 | uniq
}
fronts_are() { [ "$(fronts)" = "$(printf '%d\n' "$@")" ]; }

start_orlune
grep -q 'watch the keyboard' "$work/stderr" && fail "orlune says it cannot watch the keyboard on X11"
start_terminal One
start_terminal Two
start_terminal Three
# Three in front last, then Two, then One.
for w in "$One" "$Two" "$Three"; do activate "$w" || fail "a terminal could not be activated"; done
xprop -root -spy _NET_ACTIVE_WINDOW >"$work/spy" 2>/dev/null &
spy_pid=$!
within 5 grep -q . "$work/spy" || fail "the front window could not be followed"

# The highlighted terminal quits: the switcher goes while Super is still held.
xdotool keydown super key Tab
within 5 panel_shown || fail "the switcher did not show"
echo quit >"$work/quit-Two"
within 5 unlisted "$Two" || fail "the terminal Two did not quit"
within 5 gone "$Two_pid" && { wait "$Two_pid"; Two_pid=; }
within 5 panel_hidden || fail "the switcher stayed up after the highlighted terminal quit"
xdotool keyup super
# The next switch shows that the release was taken, and that it brought nothing in front:
# One is highlighted behind Three, and comes in front.
xdotool keydown super key Tab
within 5 panel_shown || fail "the switcher did not show after the quit"
xdotool keyup super
within 5 is_active "$One" || fail "the switch after the quit did not bring One in front"
within 5 fronts_are "$Three" "$One" ||
  fail "after the highlighted terminal quit, the release brought a window in front: $(fronts | tr '\n' ' ')(Three $Three, One $One)"

# Another terminal quits: Four comes in front, One is highlighted, Three quits.
start_terminal Four
come_to_front "$Four" || fail "the new terminal did not come in front"
xdotool keydown super key Tab
within 5 panel_shown || fail "the switcher did not show for the second quit"
kill -TERM "$Three_pid"
within 5 unlisted "$Three" || fail "the terminal Three did not quit"
within 5 gone "$Three_pid" && { wait "$Three_pid"; Three_pid=; }
panel_shown || fail "the switcher went when a terminal that was not highlighted quit"
xdotool keyup super
within 5 is_active "$One" || fail "the release did not bring the highlighted terminal One in front (active: $(active))"

((failures)) && finish
echo "the highlighted terminal's quit ended the switch; another's left the highlight in place"
