#!/usr/bin/env bash
# orlune live on an X server with a window manager, by real key events only: while the
# status menu is open the chords it shows run its items (Super+, opens Settings,
# Shift+Super+S opens Snippets); in the program's own windows
# Super+, and Shift+Super+S open the windows and Ctrl+W closes the one in front; in
# Settings, Tab reaches the launcher's shortcut recorder and Space starts recording.
# Each check reads what the X server or the settings file report. Every wait is bounded.
# Usage (under with_window_manager.sh): x11_window_keys_test.sh ORLUNE TEST-WINDOW
set -uo pipefail
orlune=$1
for tool in xdotool xprop xwininfo trayer; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/orlune-keys.XXXXXX") || exit 1
pid= tray=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$tray" ] && kill -KILL "$tray" 2>/dev/null && wait "$tray" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
finish() {
  echo "--- standard error of orlune:"
  cat "$work/stderr"
  echo "--- settings file:"
  cat "$XDG_CONFIG_HOME/orlune/defaults.json" 2>/dev/null
  exit 1
}

private_x11_session "$work"
export QT_QPA_PLATFORM=xcb XDG_SESSION_TYPE=x11
unset WAYLAND_DISPLAY
settings=$XDG_CONFIG_HOME/orlune/defaults.json

trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
tray=$!
"$orlune" >"$work/stdout" 2>"$work/stderr" &
pid=$!
within 30 running || { echo "FAIL: orlune did not report that it runs"; finish; }

# The status icon, embedded under the tray's panel: "x y" of its top-left corner.
icon() {
  xwininfo -root -tree 2>/dev/null | awk '
    { depth = match($0, /[^ ]/) }
    depth <= panelDepth { panelDepth = 0 }
    $2 == "\"panel\":" { panelDepth = depth; next }
    panelDepth && $2 == "\"orlune\":" { split($NF, p, "+"); print p[2], p[3]; exit }'
}
embedded() { [ -n "$(icon)" ]; }
within 30 embedded || { echo "FAIL: the status icon was not embedded in the tray"; finish; }
read -r x y <<<"$(icon)"
# A shown top-level window of orlune's wider than any icon and without a title: the menu.
menuOpen() {
  local id
  for id in $(xwininfo -root -tree 2>/dev/null | awk '
      /^     0x/ && $2 == "\"orlune\":" { split($(NF-1), s, "x"); if (s[1] + 0 > 100) print $1 }'); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && return 0
  done
  return 1
}
openMenu() {
  local try
  for ((try = 0; try < 5; try++)); do
    xdotool mousemove $((x + 11)) $((y + 11)) click 1
    within 2 menuOpen && return 0
  done
  return 1
}
# The id of the shown window of orlune's titled $1, of a window's size.
shown() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ] || continue
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)"
    ((${WIDTH:-0} > 200)) && echo "$id" && return 0
  done
  return 1
}
isShown() { shown "$1" >/dev/null; }
isGone() { ! shown "$1" >/dev/null; }
# Makes the window titled $1 the active one, as a person's click would.
front() {
  local id
  id=$(shown "$1") || return 1
  within 5 is_active "$id" || xdotool windowactivate --sync "$id" 2>/dev/null
  within 5 is_active "$id"
}

# The menu's chords while it is open.
openMenu || { echo "FAIL: the status menu did not open"; finish; }
xdotool key super+comma
within 10 isShown Settings || fail "Super+, in the open menu did not open Settings"
menuOpen && fail "the menu stayed open after its chord"
front Settings || fail "the Settings window could not be made the active window"
xdotool key ctrl+w
within 5 isGone Settings || fail "Ctrl+W did not close Settings"

openMenu || { echo "FAIL: the status menu did not open again"; finish; }
xdotool key super+shift+s
within 10 isShown Snippets || fail "Shift+Super+S in the open menu did not open Snippets"
front Snippets || fail "the Snippets window could not be made the active window"
# In the program's own window the application's chords work.
xdotool key super+comma
within 10 isShown Settings || fail "Super+, in the Snippets window did not open Settings"
front Settings || fail "Settings could not be made the active window over Snippets"
xdotool key ctrl+w
within 5 isGone Settings || fail "Ctrl+W did not close Settings over Snippets"
isShown Snippets || fail "Ctrl+W in Settings closed Snippets too"
front Snippets || fail "Snippets could not be made the active window again"
xdotool key ctrl+w
within 5 isGone Snippets || fail "Ctrl+W did not close Snippets"

# Settings by keyboard alone: the window opens with the tab bar focused; Ctrl+Tab twice
# shows the Launcher tab, Tab reaches its shortcut recorder and Space starts recording.
openMenu || { echo "FAIL: the status menu did not open a third time"; finish; }
xdotool key super+comma
within 10 isShown Settings || fail "Super+, did not open Settings again"
front Settings || fail "the Settings window could not be made the active window again"
recorded() {
  [ -f "$settings" ] && tr -d ' \n' <"$settings" |
    grep -q '"launcherHotKeyKeyCode":{"int":49}.*"launcherHotKeyModifiers":{"int":393216}'
}
xdotool key ctrl+Tab ctrl+Tab Tab space
sleep 0.3
xdotool key ctrl+shift+space
within 5 recorded || fail "Tab and Space did not reach the launcher's recorder: Ctrl+Shift+Space was not recorded"
xdotool key ctrl+w
within 5 isGone Settings || fail "Ctrl+W did not close Settings after recording"

((failures)) && finish
echo "the menu's chords ran its items while it was open, the application's chords and Ctrl+W worked in the program's windows, and Tab reached the recorder"
