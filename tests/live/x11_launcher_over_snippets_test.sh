#!/usr/bin/env bash
# orlune live on an X server with a window manager: with its own Snippets window in
# front, the launcher shortcut (Option-Space, Alt+Space) opens the launcher on every
# press. The launcher is closed with Escape between two presses, which gives the
# Snippets window the focus again. Every wait is bounded.
# Usage (under with_window_manager.sh): x11_launcher_over_snippets_test.sh ORLUNE TEST-WINDOW
set -uo pipefail
orlune=$1
presses=${ORLUNE_LAUNCHER_PRESSES:-50}
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
need_tools xdotool xprop xwininfo
private_work x11
private_x11_session "$work"
# A few snippets, so that the window opens on a list and its form.
library=$(library_data "$signature" \
  '{"id":"7A2C3D4E-5F60-4B7C-9D8E-0F1A2B3C4D5E","title":"Home","shortcut":"home","text":"12 Rue de la Paix"}')
write_settings <<JSON
{"format": "orlune-defaults", "version": 1, "values": {"snippets": {"data": "$library"}}}
JSON

start_orlune

launcher_shown() { launcher_shown_on "$DISPLAY" "$pid"; }
launcher_hidden() { ! launcher_shown; }
snippets_id=
snippets_shown() {
  snippets_id=$(xdotool search --all --onlyvisible --pid "$pid" --name '^Snippets$' 2>/dev/null | head -n 1)
  [ -n "$snippets_id" ]
}

# The Snippets window, from the launcher's own chord (Command-Shift-S, typed as Control
# in the program's windows).
xdotool key alt+space
within 10 launcher_shown || { echo "FAIL: the launcher did not open"; finish; }
xdotool key ctrl+shift+s
within 10 snippets_shown || { echo "FAIL: the Snippets window did not open"; finish; }
within 10 launcher_hidden || xdotool key Escape
within 5 launcher_hidden || fail "the launcher stayed open after opening the Snippets window"
come_to_front "$snippets_id" ||
  { echo "FAIL: the Snippets window could not be made the active window"; exit 1; }

missed=0
for ((press = 1; press <= presses; press++)); do
  xdotool key alt+space
  if ! within 10 launcher_shown; then
    missed=$((missed + 1))
    echo "press $press: the launcher did not open"
    continue
  fi
  xdotool key Escape
  within 5 launcher_hidden || { fail "press $press: Escape did not close the launcher"; break; }
  come_to_front "$snippets_id" ||
    { fail "press $press: the Snippets window is not in front again (active: $(active))"; break; }
done
((missed)) && fail "the launcher opened on $((presses - missed)) of $presses presses"

stop_orlune && left_with_status_0

((failures)) && finish
echo "the launcher opened on all $presses presses with the Snippets window in front"
