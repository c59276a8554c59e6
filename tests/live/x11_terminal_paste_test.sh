#!/usr/bin/env bash
# orlune live on an X server with a window manager: a snippet expanded in a terminal
# (xterm running cat) becomes the snippet's text, pasted from the primary selection with
# Shift+Insert, as a terminal takes Control+V for a literal control character; the
# clipboard and the primary selection hold the person's own text afterwards. Each check
# reads the file cat wrote or what xclip reads. Every wait is bounded.
# Usage (under with_window_manager.sh): x11_terminal_paste_test.sh ORLUNE
set -uo pipefail
orlune=$1
for tool in xdotool xprop xclip xterm; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/orlune-term.XXXXXX") || exit 1
pid= term_pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$term_pid" ] && kill -KILL "$term_pid" 2>/dev/null && wait "$term_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
finish() {
  echo "--- typed into the terminal:"
  od -c "$work/typed" 2>/dev/null | head -n 5
  echo "--- standard error of orlune:"
  cat "$work/stderr"
  exit 1
}

private_x11_session "$work"
export QT_QPA_PLATFORM=xcb XDG_SESSION_TYPE=x11
unset WAYLAND_DISPLAY
library=$(printf '[{"id":"6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","title":"Signature","shortcut":"sig","text":"Best regards"}]' | base64 -w0)
cat >"$XDG_CONFIG_HOME/orlune/defaults.json" <<JSON
{"format": "orlune-defaults", "version": 1, "values": {"snippets": {"data": "$library"}}}
JSON
chmod 0600 "$XDG_CONFIG_HOME/orlune/defaults.json"

"$orlune" >"$work/stdout" 2>"$work/stderr" &
pid=$!
within 30 running || { echo "FAIL: orlune did not report that it runs"; finish; }

# The terminal says when cat runs, so no key is typed before the line discipline is set.
xterm -title Terminal -e sh -c 'echo ready >"$0/ready"; exec cat >"$0/typed"' "$work" &
term_pid=$!
within 15 test -e "$work/ready" || { echo "FAIL: xterm did not start"; finish; }
terminal_window() { xdotool search --class '^XTerm$' 2>/dev/null | head -n 1; }
within 10 test -n "$(terminal_window)" || { echo "FAIL: the terminal's window did not show"; finish; }
terminal=$(terminal_window)
xdotool windowactivate --sync "$terminal" 2>/dev/null
within 5 is_active "$terminal" || { echo "FAIL: the terminal could not be activated"; finish; }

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
