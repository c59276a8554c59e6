#!/usr/bin/env bash
# orlune live on an X server with a window manager: "Timed Capture" chosen in the
# launcher starts its own capture tool after the countdown, which saves the screen in
# the pictures folder. Every wait is bounded.
# Usage (under with_window_manager.sh): x11_screenshot_test.sh ORLUNE TEST-WINDOW
set -uo pipefail
orlune=$1
test_window=$2
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
need_tools xdotool xwininfo
# The capture tool serves the clipboard after orlune: ended by its own number.
private_work shot tools
private_x11_session "$work"
unset XDG_PICTURES_DIR DBUS_SESSION_BUS_ADDRESS

start_window alpha Alpha
start_orlune
grep -q 'screenshots' "$work/stderr" && fail "orlune says screenshots stay off on X11"

# The launcher, the action typed and chosen as a person would.
xdotool key alt+space
within 10 panel_shown || fail "Option-Space did not open the launcher"
xdotool type --delay 30 'Timed Capture'
xdotool key Return

shots=$HOME/Pictures/Screenshots
savedOne() { compgen -G "$shots/Screenshot from *.png" >/dev/null; }
within 30 savedOne || fail "no screenshot saved within 30 s of the timed capture"
if savedOne; then
  tools=$(ps -o pid= --ppid "$pid")
  shot=$(compgen -G "$shots/Screenshot from *.png" | head -n 1)
  width=$(xwininfo -root | sed -n 's/^ *Width: //p')
  height=$(xwininfo -root | sed -n 's/^ *Height: //p')
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  size=$(od -An -tu1 -j16 -N8 "$shot" |
    awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$size" = "$width $height" ] || fail "not the screen's size: $size"
  placeholderGone() { ! compgen -G "$XDG_RUNTIME_DIR/orlune/*.png" >/dev/null; }
  within 10 placeholderGone || fail "the placeholder stayed: $(ls "$XDG_RUNTIME_DIR/orlune")"
fi

stop_orlune

((failures)) && finish
echo "the timed capture from the launcher saved the screen after its countdown"
