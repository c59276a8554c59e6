#!/usr/bin/env bash
# orlune live under a window manager with key bindings of its own (openbox's default
# configuration, which binds Alt+Space to its window menu and Control+Alt+arrows to
# desktop switching): the chords it holds do nothing in orlune, and orlune says once
# that another program holds them. Every wait is bounded; after each chord, an
# expansion typed later shows that orlune has seen it.
# Usage (under with_window_manager.sh with ORLUNE_OPENBOX_RC set to the default
# configuration): x11_held_chords_test.sh ORLUNE TEST-WINDOW
set -uo pipefail
orlune=$1
test_window=$2
for tool in xdotool xprop xwininfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -n "${ORLUNE_OPENBOX_RC:-}" ] || { echo "FAIL: openbox does not run with its default bindings"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/orlune-x11.XXXXXX") || exit 1
pid= alpha_pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$alpha_pid" ] && kill -KILL "$alpha_pid" 2>/dev/null && wait "$alpha_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"

private_x11_session "$work"
export QT_QPA_PLATFORM=xcb XDG_SESSION_TYPE=x11
unset WAYLAND_DISPLAY
# One snippet, "sig"; Right Half on Control-Option-Right (0xC0000); the launcher on
# Option-Space, as it is at first.
library=$(printf '[{"id":"6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","title":"Signature","shortcut":"sig","text":"Best regards"}]' | base64 -w0)
cat >"$XDG_CONFIG_HOME/orlune/defaults.json" <<JSON
{"format": "orlune-defaults", "version": 1, "values": {"snippets": {"data": "$library"},
  "windowCommandShortcuts": {"dictionary": {
    "rightHalf": {"array": [{"int": 124}, {"int": 786432}]}}}}}
JSON
chmod 0600 "$XDG_CONFIG_HOME/orlune/defaults.json"

"$test_window" Alpha >"$work/Alpha" &
alpha_pid=$!
within 10 grep -q '^ready ' "$work/Alpha" || { echo "FAIL: the test window did not start"; exit 1; }
alpha=$(sed -n 's/^ready //p' "$work/Alpha" | head -n 1)

"$orlune" >"$work/stdout" 2>"$work/stderr" &
pid=$!
within 30 running || { echo "FAIL: orlune did not report that it runs"; cat "$work/stderr"; exit 1; }

told() { grep -q "^orlune: another program holds $1, .*Settings can choose another shortcut" "$work/stderr"; }
told '⌥Space' || fail "standard error does not say that another program holds ⌥Space"
told '⌃⌥→' || fail "standard error does not say that another program holds ⌃⌥→"
for chord in '⌥Space' '⌃⌥→'; do
  [ "$(grep -c "holds $chord," "$work/stderr")" = 1 ] || fail "$chord is not named exactly once"
done

panel() { [ -n "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null)" ]; }
desktop() { xprop -root _NET_CURRENT_DESKTOP | sed 's/.*= //'; }
on_desktop() { [ "$(desktop)" = "$1" ]; }
last_text() { sed -n 's/^text: //p' "$work/Alpha" | tail -n 1; }
text_is() { [ "$(last_text)" = "$1" ]; }
geometry() { xwininfo -id "$alpha" | awk -F: '/Absolute upper-left X/{x=$2} /^ *Width/{w=$2} END{print x+0, w+0}'; }
# An expansion in Alpha: once it shows, orlune has handled every key typed before it.
taken() { [ "$(last_text)" = "Best regards " ]; }
expands() {
  xdotool windowactivate --sync "$alpha" 2>/dev/null
  within 5 is_active "$alpha" || fail "$1: Alpha could not be activated"
  xdotool key ctrl+a BackSpace
  within 5 text_is "" || fail "$1: Alpha's field could not be emptied"
  xdotool type --delay 30 ';sig '
  within 5 taken || fail "$1: typing ;sig left '$(last_text)'"
  # The program holds keys typed during an expansion and types them after it: a key
  # that shows, and is erased, after the snippet means the expansion is over.
  xdotool type --delay 30 'x'
  within 5 text_is "Best regards x" || fail "$1: a key after the snippet left '$(last_text)'"
  xdotool key BackSpace
  within 5 taken || fail "$1: erasing that key left '$(last_text)'"
}

expands "at first"
before=$(geometry)
# Control+Alt+Right is the window manager's: it goes to the next desktop, and back.
xdotool key ctrl+alt+Right
within 5 on_desktop 1 || fail "Control+Alt+Right did not reach the window manager"
xdotool key ctrl+alt+Left
within 5 on_desktop 0 || fail "Control+Alt+Left did not bring the first desktop back"
expands "after Control+Alt+Right"
[ "$(geometry)" = "$before" ] || fail "Control+Alt+Right moved Alpha ($before, now $(geometry))"

# Alt+Space opens the window manager's menu, and no launcher.
xdotool key alt+space
xdotool key Escape
expands "after Alt+Space"
panel && fail "Alt+Space opened the launcher though the window manager holds it"

if ((failures)); then
  echo "--- standard error of orlune:"
  cat "$work/stderr"
  exit 1
fi
echo "the chords the window manager holds did nothing in orlune, which named them once"
