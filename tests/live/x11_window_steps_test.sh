#!/usr/bin/env bash
# orlune live on an X server with a window manager: window commands on a terminal, whose
# size goes in steps of its character cell, put the frame's top-left corner exactly on
# the target's; only the size may fall short of the target, by less than one step.
# Every wait is bounded.
# Usage (under with_window_manager.sh): x11_window_steps_test.sh ORLUNE TEST-WINDOW
set -uo pipefail
orlune=$1
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
need_tools xdotool xwininfo xprop xterm
private_work steps term_pid
private_x11_session "$work"
# Control-Option with Left, Right, Up and Return (Control 0x40000 with Option 0x80000).
write_settings <<'JSON'
{"format": "orlune-defaults", "version": 1, "values": {
  "windowCommandShortcuts": {"dictionary": {
    "leftHalf": {"array": [{"int": 123}, {"int": 786432}]},
    "rightHalf": {"array": [{"int": 124}, {"int": 786432}]},
    "topHalf": {"array": [{"int": 126}, {"int": 786432}]},
    "maximize": {"array": [{"int": 36}, {"int": 786432}]}}}}}
JSON

title="orlune-steps-$$"
xterm -T "$title" -geometry 70x20+37+41 -e sleep 600 &
term_pid=$!
found() {
  window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1)
  [ -n "$window" ]
}
within 20 found || { echo "FAIL: the terminal did not open"; exit 1; }
steps() { xprop -id "$window" WM_NORMAL_HINTS | sed -n 's/.*resize increment: \([0-9]*\) by \([0-9]*\).*/\1 \2/p'; }
stepped() {
  read -r step_x step_y < <(steps)
  [ "${step_x:-1}" -gt 1 ] && [ "${step_y:-1}" -gt 1 ]
}
within 10 stepped || { echo "FAIL: the terminal has no size steps: $(steps)"; exit 1; }

start_orlune

width=$(xwininfo -root | sed -n 's/^ *Width: //p')
height=$(xwininfo -root | sed -n 's/^ *Height: //p')
# The frame: the client's place less the decorations, its size with them.
frame() {
  local left right top bottom
  read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  xwininfo -id "$window" | awk -F: -v l="${left:-0}" -v r="${right:-0}" -v t="${top:-0}" \
    -v b="${bottom:-0}" '/Absolute upper-left X/{x=$2} /Absolute upper-left Y/{y=$2}
    /^ *Width/{w=$2} /^ *Height/{h=$2} END{print x-l, y-t, w+l+r, h+t+b}'
}
# At the target's corner, no larger than the target and short of it by less than a step.
placed() {
  local x y w h
  read -r x y w h < <(frame)
  [ "$x" = "$1" ] && [ "$y" = "$2" ] && ((w <= $3 && w > $3 - step_x && h <= $4 && h > $4 - step_y))
}
check() {
  local name=$1 keys=$2
  shift 2
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || fail "the terminal could not be activated"
  xdotool key "$keys"
  within 10 placed "$@" || fail "$name: frame $(frame), wanted the corner $1,$2 and at most $3x$4"
}
check "Left Half" ctrl+alt+Left 0 0 $((width / 2)) "$height"
check "Right Half" ctrl+alt+Right $((width / 2)) 0 $((width / 2)) "$height"
check "Top Half" ctrl+alt+Up 0 0 "$width" $((height / 2))
check "Maximize" ctrl+alt+Return 0 0 "$width" "$height"

stop_orlune && left_with_status_0

((failures)) && finish
echo "window commands put a terminal's frame at the target's corner"
