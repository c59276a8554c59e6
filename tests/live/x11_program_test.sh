#!/usr/bin/env bash
# orlune live on an X server with a window manager: it registers the launcher and
# window-command shortcuts as real key grabs, moves the front window to its left half
# when the chord is typed, and opens the launcher on Option-Space (Alt+Space). Every
# wait is bounded.
# Usage (under with_window_manager.sh): x11_program_test.sh ORLUNE TEST-WINDOW
set -uo pipefail
orlune=$1
test_window=$2
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
need_tools xdotool xwininfo xprop
private_work x11
private_x11_session "$work"
# Left Half on Control-Option-Left (key 123; Control 0x40000 with Option 0x80000).
write_settings <<'JSON'
{"format": "orlune-defaults", "version": 1, "values": {
  "windowCommandShortcuts": {"dictionary": {"leftHalf": {"array": [{"int": 123}, {"int": 786432}]}}}}}
JSON

start_window window Alpha
start_orlune
grep -q 'register system-wide shortcuts' "$work/stderr" && fail "no system-wide shortcuts on X11"
grep -q "move other applications' windows" "$work/stderr" && fail "no window moves on X11"
grep -q 'watch the keyboard' "$work/stderr" && fail "orlune says it cannot watch the keyboard on X11"

# The test window in front, then the chord as typed on the keyboard.
xdotool windowactivate --sync "$window" || fail "the test window could not be activated"
read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
width=$(xwininfo -root | sed -n 's/^ *Width: //p')
height=$(xwininfo -root | sed -n 's/^ *Height: //p')
want="$left $top $((width / 2 - left - right)) $((height - top - bottom))"
client() {
  xwininfo -id "$window" | awk -F: '/Absolute upper-left X/{x=$2} /Absolute upper-left Y/{y=$2}
    /^ *Width/{w=$2} /^ *Height/{h=$2} END{print x+0, y+0, w+0, h+0}'
}
moved() { [ "$(client)" = "$want" ]; }
xdotool key ctrl+alt+Left
within 10 moved || fail "Left Half did not move the window: $(client), wanted $want"
# The chord went to orlune, not into the window's text.
grep -q '^text:' "$work/Alpha" && fail "the chord reached the window as typing"

# Option-Space opens the launcher: a window of orlune's own appears.
panel_shown && fail "a window of orlune is open before the launcher was asked for"
xdotool key alt+space
within 10 panel_shown || fail "Option-Space did not open the launcher"

stop_orlune && quit_in_order

((failures)) && finish
echo "orlune moved the front window and opened the launcher from real key chords"
