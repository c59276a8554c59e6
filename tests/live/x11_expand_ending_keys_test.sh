#!/usr/bin/env bash
# orlune live on an X server with a window manager: a shortcut ended by Return or Tab
# becomes its snippet followed by that key, at a person's speed and faster, in a GTK
# editor and in a terminal running cat (which writes exactly what the terminal sent):
# the ending key never reaches the window before the snippet. Each check reads the
# editor's saved file or the file cat wrote. Every wait is bounded.
# Usage (under with_window_manager.sh): x11_expand_ending_keys_test.sh ORLUNE
set -uo pipefail
orlune=$1
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
need_tools xdotool xprop xterm mousepad
private_work ending
private_x11_session "$work"
write_settings <<JSON
{"format": "orlune-defaults", "version": 1, "values": {"snippets": {"data": "$(library_data "$home_snippet" "$sig_snippet")"}}}
JSON
start_orlune

# Each line at each speed, the same time between all its keys.
lines=$'A ;home\nA ;home\tx\nB ;sig\n'
type_all() {
  local gap
  for gap in 120 15; do type_keys "$gap" "$lines"; done
}
printf '%s%s' "$lines" "$lines" | expanded_form >"$work/expected.txt"

start_editor
show_on_failure "the editor's text (od -c)" "$work/edited.od"
editor_ready_and_empty
type_all
if ! editor_saved_as "$work/expected.txt"; then
  fail "the editor's text is not what was expected:"
  diff "$work/expected.txt" "$work/edited.txt"
  od -c "$work/edited.txt" >"$work/edited.od"
fi

start_cat_terminal
terminal_ready
type_all
terminal_typed() { cmp -s <(terminal_sent) "$work/expected.txt"; }
if ! within 15 terminal_typed; then
  fail "the terminal sent other lines than expected:"
  diff "$work/expected.txt" <(terminal_sent)
fi

# The keyboard is free afterwards: keys reach the terminal as typed.
xdotool type --delay 20 $'free\n'
within 5 grep -qx free "$work/typed" || fail "the keyboard did not reach the terminal afterwards"

((failures)) && finish
echo "shortcuts ended by Return and Tab became their snippets followed by that key in the editor and the terminal"
