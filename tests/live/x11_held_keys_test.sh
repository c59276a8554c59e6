#!/usr/bin/env bash
# orlune live on an X server with a window manager: the modifiers it counts as held
# follow the server's, also where its own grabs hide key events from it. Each sequence
# that once left a modifier held for good is typed, then a switch or an expansion that
# needs the modifiers up: a window command on a Super chord, hot keys released
# modifier-first (again and again), a paste from the launcher, and quick Super+Tab taps.
# Then the layout changes (setxkbmap) and two keys swap (xmodmap): typing and chords
# follow. Every wait is bounded.
# Usage (under with_window_manager.sh): x11_held_keys_test.sh ORLUNE TEST-WINDOW
set -uo pipefail
orlune=$1
test_window=$2
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
need_tools xdotool xprop xwininfo setxkbmap xmodmap
private_work x11
let_go_at_exit super alt ctrl
private_x11_session "$work"
# One snippet, "sig"; Left Half on Command-Option-Left (0x180000), Right Half on
# Control-Option-Right (0xC0000).
write_settings <<JSON
{"format": "orlune-defaults", "version": 1, "values": {"snippets": {"data": "$(library_data "$signature")"},
  "windowCommandShortcuts": {"dictionary": {
    "leftHalf": {"array": [{"int": 123}, {"int": 1572864}]},
    "rightHalf": {"array": [{"int": 124}, {"int": 786432}]}}}}}
JSON

start_window alpha Alpha
start_window beta Beta

start_orlune

x_of() { xwininfo -id "$1" | awk -F: '/Absolute upper-left X/{print $2+0}'; }
width=$(xwininfo -root | sed -n 's/^ *Width: //p')
# The left half starts at the screen's left edge, the right half at its middle or beyond.
on_left() { [ "$(x_of "$1")" -lt $((width / 4)) ]; }
on_right() { [ "$(x_of "$1")" -ge $((width / 2)) ]; }
front() { activate "$1" || fail "$2 could not be activated"; }
# Super+Tab from Beta to Alpha, the panel gone and the keyboard free after it.
switch_to_alpha() {
  front "$beta" Beta
  xdotool keydown super key Tab
  within 5 panel_shown || fail "$1: the switcher panel did not show while Super was held"
  xdotool keyup super
  within 5 is_active "$alpha" || fail "$1: Super+Tab did not switch to Alpha"
  within 5 panel_hidden || fail "$1: the switcher panel stayed on screen after Super was let go"
}
# ";sig " typed into Alpha is taken as the snippet's shortcut: erased, and the snippet
# pasted in its place.
taken() { text_is Alpha "Best regards "; }
# A chord pressed until it acts, a few times: the program takes a new keyboard mapping a
# moment after the server announces it.
press_until() {
  local chord=$1
  shift
  for _ in 1 2 3 4 5; do
    xdotool key "$chord"
    within 1 "$@" && return 0
  done
  return 1
}
expands() {
  front "$alpha" Alpha
  xdotool key ctrl+a BackSpace
  within 5 text_is Alpha "" || fail "$1: Alpha's field could not be emptied"
  xdotool type --delay 30 ';sig '
  within 5 taken || fail "$1: typing ;sig left '$(last_text Alpha)'"
}

# A window command on a Super chord, its modifiers let go while its key is still down.
front "$beta" Beta
xdotool keydown super keydown alt keydown Left sleep 0.1 keyup alt keyup super keyup Left
within 5 on_left "$beta" || fail "Command-Option-Left did not move Beta to the left half"
switch_to_alpha "after Command-Option-Left"

# Hot keys released modifier-first, three times; Alt and Control tapped once after.
front "$alpha" Alpha
for _ in 1 2 3; do
  xdotool keydown ctrl keydown alt keydown Right sleep 0.1 keyup alt keyup ctrl keyup Right
done
within 5 on_right "$alpha" || fail "Control-Option-Right did not move Alpha to the right half"
xdotool key alt key ctrl
expands "after hot keys let go modifier-first"

# A paste from the launcher: the snippet chosen by its title, Return.
front "$beta" Beta
xdotool key alt+space
within 5 panel_shown || fail "Option-Space did not open the launcher"
xdotool type --delay 30 'Signature'
xdotool key Return
within 5 text_is Beta "Best regards" || fail "the launcher's paste left '$(last_text Beta)' in Beta"
within 5 panel_hidden || fail "the launcher stayed open after its paste"
expands "after a paste from the launcher"

# Quick Super+Tab taps: each switch ends with Super up, and a plain Tab is only a Tab.
for _ in $(seq 20); do
  xdotool keydown super key --delay 0 Tab sleep 0.01 keyup super
  within 5 panel_hidden || { fail "a quick Super+Tab left the switcher open"; xdotool key Escape; }
done
front "$alpha" Alpha
xdotool key Tab
xdotool type --delay 30 'x'
within 5 grep -q '^text: .*x$' "$work/Alpha" || fail "typing after a plain Tab did not reach Alpha"
panel_hidden || fail "a plain Tab opened the switcher"
is_active "$alpha" || fail "a plain Tab left Alpha"
switch_to_alpha "after quick Super+Tab taps"
expands "after quick Super+Tab taps"

# A new layout while the program runs: typing and chords still work.
setxkbmap -layout de || fail "setxkbmap could not set the German layout"
expands "after setxkbmap de"
front "$alpha" Alpha
press_until super+alt+Left on_left "$alpha" ||
  fail "Command-Option-Left did not move Alpha after setxkbmap de"
# Left and Right swapped: the chord follows the key that now types Right.
left=$(xmodmap -pke | sed -n 's/^keycode *\([0-9]*\) = Left.*/\1/p' | head -n 1)
right=$(xmodmap -pke | sed -n 's/^keycode *\([0-9]*\) = Right.*/\1/p' | head -n 1)
xmodmap -e "keycode $left = Right" -e "keycode $right = Left" || fail "xmodmap could not swap the arrows"
swapped() { xmodmap -pke | grep -q "^keycode *$left = Right"; }
within 5 swapped || fail "the arrows were not swapped"
press_until ctrl+alt+Right on_right "$alpha" ||
  fail "Control-Option-Right did not move Alpha once Left and Right were swapped"

((failures)) && finish
echo "after grabs hid key events, the switcher and the expander saw the modifiers as the server has them"
