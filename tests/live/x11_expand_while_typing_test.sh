#!/usr/bin/env bash
# orlune live on an X server with a window manager: snippets expanded while the person
# keeps typing, typed through the test extension from 0 to 250 ms between keys, land
# whole, with every key typed after the shortcut after the snippet, in a GTK text
# editor (which fetches a paste after the keys already on their way), in the Qt test
# window and in a terminal running cat. Each check reads what the window wrote: the
# editor's saved file, the test window's report, the file cat wrote. Every wait is
# bounded.
# Usage (under with_window_manager.sh): x11_expand_while_typing_test.sh ORLUNE TEST-WINDOW
set -uo pipefail
orlune=$1
test_window=$2
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
need_tools xdotool xprop xterm mousepad
private_work typing
export NO_AT_BRIDGE=1
private_x11_session "$work"
unset DBUS_SESSION_BUS_ADDRESS
write_settings <<JSON
{"format": "orlune-defaults", "version": 1, "values": {"snippets": {"data": "$(library_data "$home_snippet" "$sig_snippet")"}}}
JSON
start_orlune

fast_line='hello ;sig world'
fast_expected='hello Best regards, the team world'
fast_gaps=(0 5 10 15 40)

start_editor
editor_ready_and_empty
expected=()
type_line() {
  xdotool type --delay "$1" "$2"
  xdotool key Return
  expected+=("$3")
}
for gap in 40 120 250; do
  type_line "$gap" 'A ;home ' 'A 12 Rue de la Paix, Paris '
  type_line "$gap" 'See ;home.' 'See 12 Rue de la Paix, Paris.'
  type_line "$gap" 'A ;sig B ;home C' 'A Best regards, the team B 12 Rue de la Paix, Paris C'
  type_line "$gap" 'x ;sig y' 'x Best regards, the team y'
done
for gap in "${fast_gaps[@]}"; do type_line "$gap" "$fast_line" "$fast_expected"; done
printf '%s\n' "${expected[@]}" >"$work/expected.txt"
editor_saved_as "$work/expected.txt" || {
  fail "the editor's text is not what was expected:"
  diff "$work/expected.txt" "$work/edited.txt"
}

# The Qt test window: one line at a time, emptied between them.
start_window window Alpha
shows() { text_is Alpha "$1" && sleep 0.3 && text_is Alpha "$1"; }
window_has_ready_line() { [[ $(last_text Alpha) == *"$ready_line" ]]; }
front_and_ready "$window" "the test window" window_has_ready_line
xdotool key ctrl+a BackSpace
within 5 shows "" || fail "the test window's field could not be emptied"
for gap in "${fast_gaps[@]}"; do
  xdotool type --delay "$gap" "$fast_line"
  within 5 shows "$fast_expected" || fail "$gap ms between keys left '$(last_text Alpha)' in the test window"
  xdotool key ctrl+a BackSpace
  within 5 shows "" || fail "the test window's field could not be emptied"
done

# A terminal running cat, which pastes the primary selection.
start_cat_terminal
terminal_ready
for gap in "${fast_gaps[@]}"; do
  xdotool type --delay "$gap" "$fast_line"
  xdotool key Return
done
printf '%s\n' "$fast_expected" "$fast_expected" "$fast_expected" "$fast_expected" "$fast_expected" >"$work/expected-term.txt"
typed() { cmp -s <(terminal_sent) "$work/expected-term.txt"; }
within 10 typed || {
  fail "the terminal's lines are not what was expected:"
  diff "$work/expected-term.txt" <(terminal_sent)
}

# The keyboard is free afterwards: keys reach the terminal as typed.
xdotool type --delay 20 'free'
xdotool key Return
within 5 grep -qx free "$work/typed" || fail "the keyboard did not reach the terminal after the expansions"

((failures)) && finish
echo "snippets expanded while typing landed whole in the GTK editor, the test window and the terminal"
