#!/usr/bin/env bash
# orlune live on an X server with a window manager and no compositing manager: the
# switcher and launcher panels are cut to their rounded outline (their corners lie
# outside the window's shape), are whole while a compositing manager (a stand-in that
# owns _NET_WM_CM_S0) runs, and are cut again once it stops, all in one run of the
# program. The switcher panel is mapped past the window manager (override-redirect).
# Usage (under with_window_manager.sh, with ORLUNE_SHAPE_PROBE naming orlune-shape-probe):
#   x11_panel_shape_test.sh ORLUNE TEST-WINDOW
set -uo pipefail
orlune=$1
test_window=$2
probe=${ORLUNE_SHAPE_PROBE:?}
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
need_tools xdotool xprop xwininfo
private_work x11 stand_in
let_go_at_exit super
private_x11_session "$work"

start_window alpha Alpha
start_window beta Beta

start_orlune
activate "$alpha" || fail "Alpha could not be activated"

own_window() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1; }
# "cut": the corner lies outside the shape and the centre inside; "whole": both inside.
shape_is() {
  local id
  id=$(own_window)
  [ -n "$id" ] || return 1
  case "$1" in
    cut) "$probe" shape "$id" | grep -Eq '^rectangles [0-9]+ corner 0 centre 1$' ;;
    whole) "$probe" shape "$id" | grep -Eq '^rectangles [0-9]+ corner 1 centre 1$' ;;
  esac
}
describe() { local id; id=$(own_window); [ -n "$id" ] && "$probe" shape "$id"; }

# The switcher panel, held open by Super, and the launcher, opened by Option-Space.
check_switcher() {
  xdotool keydown super key Tab
  within 5 panel_shown || fail "the switcher panel did not show ($1)"
  within 5 shape_is "$2" || fail "the switcher panel is not $2 $1: $(describe)"
  if [ "$1" = "without a compositor" ]; then
    xwininfo -id "$(own_window)" | grep -q 'Override Redirect State: yes' ||
      fail "the switcher panel is a window the window manager frames"
  fi
  xdotool keyup super
  within 5 panel_hidden || fail "the switcher panel stayed on screen ($1)"
}
check_launcher() {
  xdotool key alt+space
  within 10 panel_shown || fail "Option-Space did not open the launcher ($1)"
  within 5 shape_is "$2" || fail "the launcher panel is not $2 $1: $(describe)"
  xdotool key Escape
  within 5 panel_hidden || fail "Escape did not close the launcher ($1)"
}

check_switcher "without a compositor" cut
check_launcher "without a compositor" cut

"$probe" compositor >"$work/compositor" &
stand_in=$!
within 5 grep -q owning "$work/compositor" || fail "the stand-in compositor did not take the selection"
check_switcher "with a compositor" whole
check_launcher "with a compositor" whole

kill "$stand_in" && wait "$stand_in" 2>/dev/null
stand_in=
check_switcher "after the compositor stopped" cut
check_launcher "after the compositor stopped" cut

((failures)) && finish
echo "the panels were cut to their outline without a compositor and whole with one"
