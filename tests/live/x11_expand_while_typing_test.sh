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
for tool in xdotool xprop xterm mousepad; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/orlune-typing.XXXXXX") || exit 1
pid= window_pid= term_pid= editor_pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  for p in $window_pid $term_pid $editor_pid; do kill -KILL "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
finish() {
  echo "--- standard error of orlune:"
  cat "$work/stderr"
  exit 1
}

private_x11_session "$work"
export QT_QPA_PLATFORM=xcb XDG_SESSION_TYPE=x11 NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
library=$(printf '[%s,%s]' \
  '{"id":"6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","title":"Home","shortcut":"home","text":"12 Rue de la Paix, Paris"}' \
  '{"id":"7A2C3D4E-5F60-4B7C-9D8E-0F1A2B3C4D5E","title":"Signature","shortcut":"sig","text":"Best regards, the team"}' |
  base64 -w0)
cat >"$XDG_CONFIG_HOME/orlune/defaults.json" <<JSON
{"format": "orlune-defaults", "version": 1, "values": {"snippets": {"data": "$library"}}}
JSON
chmod 0600 "$XDG_CONFIG_HOME/orlune/defaults.json"

"$orlune" >"$work/stdout" 2>"$work/stderr" &
pid=$!
within 30 running || { echo "FAIL: orlune did not report that it runs"; finish; }

# Brings the window in front and gives the program time to learn of it: a word begun
# before it did would start afresh.
front() {
  xdotool windowactivate --sync "$1" 2>/dev/null
  within 5 is_active "$1" || { echo "FAIL: $2 could not be activated"; finish; }
  sleep 1
}
fast_line='hello ;sig world'
fast_expected='hello Best regards, the team world'
fast_gaps=(0 5 10 15 40)

# The GTK editor, on a file of its own that Control+S writes.
: >"$work/edited.txt"
# A bus of its own that is not there: the editor runs as a single instance of its own,
# without starting a session bus.
DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
  mousepad "$work/edited.txt" >"$work/editor.log" 2>&1 &
editor_pid=$!
editor_window() { xdotool search --onlyvisible --pid "$editor_pid" 2>/dev/null | head -n 1; }
editor_shows() { [ -n "$(editor_window)" ]; }
within 20 editor_shows || { echo "FAIL: the editor's window did not show"; cat "$work/editor.log"; finish; }
front "$(editor_window)" "the editor"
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
saved() { cmp -s "$work/edited.txt" "$work/expected.txt"; }
xdotool key ctrl+s
within 10 saved || {
  fail "the editor's text is not what was expected:"
  diff "$work/expected.txt" "$work/edited.txt"
}

# The Qt test window: one line at a time, emptied between them.
"$test_window" Alpha >"$work/Alpha" &
window_pid=$!
within 10 grep -q '^ready ' "$work/Alpha" || { echo "FAIL: the test window did not start"; finish; }
front "$(sed -n 's/^ready //p' "$work/Alpha" | head -n 1)" "the test window"
last_text() { sed -n 's/^text: //p' "$work/Alpha" | tail -n 1; }
shows() { [ "$(last_text)" = "$1" ] && sleep 0.3 && [ "$(last_text)" = "$1" ]; }
for gap in "${fast_gaps[@]}"; do
  xdotool type --delay "$gap" "$fast_line"
  within 5 shows "$fast_expected" || fail "$gap ms between keys left '$(last_text)' in the test window"
  xdotool key ctrl+a BackSpace
  within 5 shows "" || fail "the test window's field could not be emptied"
done

# A terminal running cat, which pastes the primary selection.
xterm -title Terminal -e sh -c 'echo ready >"$0/ready"; exec cat >"$0/typed"' "$work" &
term_pid=$!
within 15 test -e "$work/ready" || { echo "FAIL: xterm did not start"; finish; }
terminal_window() { xdotool search --class '^XTerm$' 2>/dev/null | head -n 1; }
terminal_shows() { [ -n "$(terminal_window)" ]; }
within 10 terminal_shows || { echo "FAIL: the terminal's window did not show"; finish; }
front "$(terminal_window)" "the terminal"
for gap in "${fast_gaps[@]}"; do
  xdotool type --delay "$gap" "$fast_line"
  xdotool key Return
done
printf '%s\n' "$fast_expected" "$fast_expected" "$fast_expected" "$fast_expected" "$fast_expected" >"$work/expected-term.txt"
typed() { cmp -s "$work/typed" "$work/expected-term.txt"; }
within 10 typed || {
  fail "the terminal's lines are not what was expected:"
  diff "$work/expected-term.txt" "$work/typed"
}

# The keyboard is free afterwards: keys reach the terminal as typed.
xdotool type --delay 20 'free'
xdotool key Return
within 5 grep -qx free "$work/typed" || fail "the keyboard did not reach the terminal after the expansions"

((failures)) && finish
echo "snippets expanded while typing landed whole in the GTK editor, the test window and the terminal"
