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
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
need_tools xdotool xprop xwininfo trayer
private_work keys

private_x11_session "$work"
settings=$XDG_CONFIG_HOME/orlune/defaults.json
show_on_failure "settings file" "$settings"

start_tray
start_orlune
within 30 icon_embedded || { echo "FAIL: the status icon was not embedded in the tray"; finish; }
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
  id=$(shown "$1") && come_to_front "$id"
}

# The menu's chords while it is open.
open_menu || { echo "FAIL: the status menu did not open"; finish; }
xdotool key super+comma
within 10 isShown Settings || fail "Super+, in the open menu did not open Settings"
menu_open && fail "the menu stayed open after its chord"
front Settings || fail "the Settings window could not be made the active window"
xdotool key ctrl+w
within 5 isGone Settings || fail "Ctrl+W did not close Settings"

open_menu || { echo "FAIL: the status menu did not open again"; finish; }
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
open_menu || { echo "FAIL: the status menu did not open a third time"; finish; }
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
