#!/usr/bin/env bash
# orlune live on an X server with a window manager: a snippet expanded in a terminal
# (xterm running cat) becomes the snippet's text, pasted from the primary selection with
# Shift+Insert, as a terminal takes Control+V for a literal control character; the
# clipboard and the primary selection hold the person's own text afterwards. Each check
# reads the file cat wrote or what xclip reads. Every wait is bounded.
# Usage (under with_window_manager.sh): x11_terminal_paste_test.sh ORLUNE
set -uo pipefail
orlune=$1
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
need_tools xdotool xprop xclip xterm
private_work term term_pid
finish() {
  echo "--- typed into the terminal:"
  od -c "$work/typed" 2>/dev/null | head -n 5
  show "standard error of orlune" "$work/stderr"
  exit 1
}

private_x11_session "$work"
write_settings <<JSON
{"format": "orlune-defaults", "version": 1, "values": {"snippets": {"data": "$(library_data "$signature")"}}}
JSON

start_orlune

# The terminal says when cat runs, so no key is typed before the line discipline is set.
xterm -title Terminal -e sh -c 'echo ready >"$0/ready"; exec cat >"$0/typed"' "$work" &
term_pid=$!
within 15 test -e "$work/ready" || { echo "FAIL: xterm did not start"; finish; }
terminal_window() { xdotool search --class '^XTerm$' 2>/dev/null | head -n 1; }
within 10 test -n "$(terminal_window)" || { echo "FAIL: the terminal's window did not show"; finish; }
terminal=$(terminal_window)
activate "$terminal" || { echo "FAIL: the terminal could not be activated"; finish; }

# The person's clipboard and primary selection, served by xclip in the background.
printf 'copied before' | xclip -selection clipboard
printf 'selected before' | xclip -selection primary
holds() { [ "$(xclip -selection "$1" -o 2>/dev/null)" = "$2" ]; }
within 5 holds clipboard "copied before" || fail "the clipboard could not be set up"
within 5 holds primary "selected before" || fail "the primary selection could not be set up"

# The program starts a new word when it learns that the terminal came to the front,
# which a slow build may learn after the first keys: a line typed again is a new try.
expanded() { grep -qx 'hi Best regards ' "$work/typed" 2>/dev/null; }
for _ in 1 2 3; do
  xdotool type --delay 30 'hi ;sig '
  xdotool key Return
  within 5 expanded && break
done
expanded || fail "typing ;sig into the terminal did not leave the snippet's text"
within 5 holds clipboard "copied before" || fail "the clipboard holds '$(xclip -selection clipboard -o 2>/dev/null)' after the expansion"
within 5 holds primary "selected before" || fail "the primary selection holds '$(xclip -selection primary -o 2>/dev/null)' after the expansion"

((failures)) && finish
echo "a snippet expanded in xterm became its text, and the clipboard and primary selection came back"
