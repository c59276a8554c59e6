#!/usr/bin/env bash
# orlune live on an X server with a window manager: the Settings window, opened from the
# status menu in a tray, records Super+Tab as the launcher shortcut instead of switching,
# because the recorder holds the keyboard while it records; once recording ends the
# keyboard is free and Super+Tab switches again; so it is once another application is
# activated while recording. While another client holds the
# keyboard, Super+Tab switches nothing. Each check reads what the X server, the
# test windows or the settings file report. Every wait is bounded.
# Usage (under with_window_manager.sh): x11_recorder_test.sh ORLUNE TEST-WINDOW
set -uo pipefail
orlune=$1
test_window=$2
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
need_tools xdotool xprop xwininfo trayer
private_work rec holder_pid
let_go_at_exit super

private_x11_session "$work"
settings=$XDG_CONFIG_HOME/orlune/defaults.json
show_on_failure "settings file" "$settings"

start_window alpha Alpha
start_window beta Beta

start_tray
start_orlune

activate "$alpha" || fail "Alpha could not be activated"
activate "$beta" || fail "Beta could not be activated"

within 30 icon_embedded || { echo "FAIL: the status icon was not embedded in the tray"; finish; }
# The window's title may name a tab for a moment, so its id is kept once seen. Only a
# window of a window's size counts: the status icon may carry the name too.
settings_id=
settingsShown() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$pid" --name '^Settings$' 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)"
    ((${WIDTH:-0} > 200)) && settings_id=$id && return 0
  done
  return 1
}
# "Settings" is the second item from the end (keep-awake above it may be unavailable, and
# the keys pass over it then); each try is bounded.
for ((try = 0; try < 5; try++)); do
  click_icon
  within 2 menu_open || continue
  xdotool key Up Up Return
  within 10 settingsShown && break
done
[ -n "$settings_id" ] || { echo "FAIL: the Settings window did not open from the status menu"; finish; }
come_to_front "$settings_id" || fail "the Settings window could not be made the active window (active: $(active), Settings: $settings_id)"

# The Launcher tab is the third; its shortcut recorder sits at the right end of the first
# row. Clicking it starts recording.
xdotool key ctrl+Tab ctrl+Tab
eval "$(xdotool getwindowgeometry --shell "$settings_id")"
xdotool mousemove $((X + WIDTH - 98)) $((Y + 71)) click 1

# Panels of orlune's other than the Settings window and the status icon.
panel() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    [ "$id" = "$settings_id" ] && continue
    [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "Settings" ] && continue
    eval "$(xdotool getwindowgeometry --shell "$id")"
    ((WIDTH > 100)) && return 0
  done
  return 1
}
# Super+Tab while recording: recorded as the launcher shortcut (Tab, key code 48, with
# the Command modifier that Super stands for), and no switch.
recorded() {
  tr -d ' \n' <"$settings" 2>/dev/null |
    grep -q '"launcherHotKeyKeyCode":{"int":48}.*"launcherHotKeyModifiers":{"int":1048576}'
}
xdotool keydown super key Tab
panel && fail "the switcher panel showed while the recorder recorded"
within 5 recorded || fail "Super+Tab was not stored as the launcher shortcut"
xdotool keyup super
panel && fail "the switcher panel showed after the recorded chord"
is_active "$settings_id" || fail "the active window changed from Settings to $(active) while recording"
grep -q '^text:' "$work/Alpha" "$work/Beta" && fail "the recorded keys reached a test window as typing"
[ "$(stat -c %a "$settings")" = 600 ] || fail "the settings file is not private"

# Recording has ended: typing reaches another application, and Super+Tab switches again.
activate "$alpha" || fail "Alpha could not be activated after recording"
xdotool type --delay 30 'free'
within 5 text_is Alpha free || fail "the keyboard did not reach Alpha after recording ended"
xdotool keydown super key Tab
within 5 panel || fail "the switcher panel did not show for Super+Tab after recording"
xdotool keyup super
switched() { ! is_active "$alpha"; }
within 5 switched || fail "Super+Tab did not switch away from Alpha after recording"

# Recording, then the person goes to another application: recording ends with the
# Settings window's focus, and the keys reach that application.
activate "$settings_id" || fail "the Settings window could not be activated again"
eval "$(xdotool getwindowgeometry --shell "$settings_id")"
xdotool mousemove $((X + WIDTH - 98)) $((Y + 71)) click 1
activate "$beta" || fail "Beta could not be activated while recording"
xdotool type --delay 30 'left'
within 5 text_is Beta left || fail "the keys did not reach Beta after it was activated while recording"


# Another client holds the keyboard, as a screen locker does: Super+Tab goes to it and
# switches nothing, and the program still answers once the keyboard is let go.
"$test_window" Holder --hold-keyboard >"$work/Holder" &
holder_pid=$!
holding() { grep -q '^holding' "$work/Holder"; }
if within 10 holding; then
  holder=$(sed -n 's/^ready //p' "$work/Holder" | head -n 1)
  within 5 is_active "$holder" || fail "the holding window is not the active window"
  xdotool keydown super key Tab keyup super type 'held'
  within 5 text_is Holder held || fail "the keys did not reach the client that holds the keyboard"
  panel && fail "the switcher panel showed while another client held the keyboard"
  is_active "$holder" || fail "Super+Tab switched to $(active) while another client held the keyboard"
  kill "$holder_pid" 2>/dev/null
  wait "$holder_pid" 2>/dev/null
  activate "$beta" || fail "Beta could not be activated after the holder ended"
  xdotool keydown super key Tab
  within 5 panel || fail "the switcher panel did not show once the keyboard was let go"
  xdotool keyup super
  switchedFromBeta() { ! is_active "$beta"; }
  within 5 switchedFromBeta || fail "Super+Tab did not switch once the keyboard was let go"
else
  fail "the holding window could not take the keyboard"
fi

((failures)) && finish
echo "Super+Tab was recorded as the launcher shortcut without a switch, the keyboard was free afterwards, and a client holding the keyboard kept Super+Tab"
