#!/usr/bin/env bash
# orlune live on an X server with a window manager: with the GTK editor (mousepad)
# running behind another window, its row chosen in the launcher brings the running
# editor forward and opens no second window. Its desktop entry names no window class:
# the editor is known by the last part of the entry's id. Every wait is bounded.
# Usage (under with_window_manager.sh): x11_launcher_running_editor_test.sh ORLUNE TEST-WINDOW
set -uo pipefail
orlune=$1
test_window=$2
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
need_tools xdotool xprop mousepad
[ -e /usr/share/applications/org.xfce.mousepad.desktop ] ||
  { echo "skipped: the editor's desktop entry is not installed"; exit 77; }
# Editors a launch may have started, on this test's own display: ended at exit.
private_work launch-running more_editors
private_x11_session "$work"
# No session bus for anyone, so that an editor started from the launcher would be a
# process of its own, as the one the test starts is.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"

start_editor
start_window alpha Alpha
start_orlune
come_to_front "$alpha" || { echo "FAIL: the test window is not in front"; finish; }

launcher_shown() { launcher_shown_on "$DISPLAY" "$pid"; }
launcher_hidden() { ! launcher_shown; }
editor_windows() { xdotool search --onlyvisible --class '^Mousepad$' 2>/dev/null; }
# Every editor process with a window on this display.
editor_processes() {
  local id
  for id in $(xdotool search --class '^Mousepad$' 2>/dev/null); do
    xdotool getwindowpid "$id" 2>/dev/null
  done | sort -u
}
at_exit_end_other_editors() { more_editors=$(editor_processes | grep -vx "$editor_pid"); }

xdotool key alt+space
within 10 launcher_shown || { echo "FAIL: the launcher did not open"; finish; }
xdotool type --delay 30 Mousepad
xdotool key Return
if ! within 10 is_active "$editor"; then
  at_exit_end_other_editors
  fail "the running editor did not come forward (active: $(active), editor: $editor)"
fi
within 5 launcher_hidden || fail "the launcher stayed open"

# The launcher once more, closed with Escape: the program has long finished with the
# Return by then, and the editor, in front when it opened, is in front again.
xdotool key alt+space
within 10 launcher_shown || fail "the launcher did not open a second time"
xdotool key Escape
within 5 launcher_hidden || fail "Escape did not close the launcher"
within 5 is_active "$editor" || fail "the editor is not in front after Escape (active: $(active))"

at_exit_end_other_editors
[ -z "$more_editors" ] || fail "another editor process started: $more_editors"
windows=$(editor_windows | wc -l)
[ "$windows" = 1 ] || fail "$windows editor windows are shown, not the one that was running"

stop_orlune && left_with_status_0

((failures)) && finish
echo "the launcher brought the running editor forward and opened no second window"
