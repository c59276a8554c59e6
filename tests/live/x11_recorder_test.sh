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
for tool in xdotool xprop xwininfo trayer; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/orlune-rec.XXXXXX") || exit 1
pid= tray= alpha_pid= beta_pid= holder_pid=
cleanup() {
  xdotool keyup super 2>/dev/null
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  for p in $tray $alpha_pid $beta_pid $holder_pid; do kill -KILL "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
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

start_window() {
  "$test_window" "$1" >"$work/$1" &
  eval "${2}_pid=\$!"
  within 10 grep -q '^ready ' "$work/$1" || { echo "FAIL: the test window $1 did not start"; exit 1; }
  sed -n 's/^ready //p' "$work/$1" | head -n 1
}
alpha=$(start_window Alpha alpha)
beta=$(start_window Beta beta)

trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
tray=$!
"$orlune" >"$work/stdout" 2>"$work/stderr" &
pid=$!
within 30 running || { echo "FAIL: orlune did not report that it runs"; finish; }

xdotool windowactivate --sync "$alpha" && within 5 is_active "$alpha" || fail "Alpha could not be activated"
xdotool windowactivate --sync "$beta" && within 5 is_active "$beta" || fail "Beta could not be activated"

# The status icon, embedded under the tray's panel (framed by the window manager): "x y" of its top-left corner.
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
# A shown window of orlune's at the top level, wider than any icon.
menuOpen() {
  local id
  for id in $(xwininfo -root -tree 2>/dev/null | awk '
      /^     0x/ && $2 == "\"orlune\":" { split($(NF-1), s, "x"); if (s[1] + 0 > 100) print $1 }'); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && return 0
  done
  return 1
}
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
  xdotool mousemove $((x + 11)) $((y + 11)) click 1
  within 2 menuOpen || continue
  xdotool key Up Up Return
  within 10 settingsShown && break
done
[ -n "$settings_id" ] || { echo "FAIL: the Settings window did not open from the status menu"; finish; }
# The window manager may keep the focus where it was; a person would click the window.
within 5 is_active "$settings_id" || xdotool windowactivate --sync "$settings_id" 2>/dev/null
within 5 is_active "$settings_id" || fail "the Settings window could not be made the active window (active: $(active), Settings: $settings_id)"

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
xdotool windowactivate --sync "$alpha" 2>/dev/null
within 5 is_active "$alpha" || fail "Alpha could not be activated after recording"
xdotool type --delay 30 'free'
typed() { [ "$(sed -n 's/^text: //p' "$work/Alpha" | tail -n 1)" = "free" ]; }
within 5 typed || fail "the keyboard did not reach Alpha after recording ended"
xdotool keydown super key Tab
within 5 panel || fail "the switcher panel did not show for Super+Tab after recording"
xdotool keyup super
switched() { ! is_active "$alpha"; }
within 5 switched || fail "Super+Tab did not switch away from Alpha after recording"

# Recording, then the person goes to another application: recording ends with the
# Settings window's focus, and the keys reach that application.
xdotool windowactivate --sync "$settings_id" 2>/dev/null
within 5 is_active "$settings_id" || fail "the Settings window could not be activated again"
eval "$(xdotool getwindowgeometry --shell "$settings_id")"
xdotool mousemove $((X + WIDTH - 98)) $((Y + 71)) click 1
xdotool windowactivate --sync "$beta" 2>/dev/null
within 5 is_active "$beta" || fail "Beta could not be activated while recording"
xdotool type --delay 30 'left'
typedLeft() { [ "$(sed -n 's/^text: //p' "$work/Beta" | tail -n 1)" = "left" ]; }
within 5 typedLeft || fail "the keys did not reach Beta after it was activated while recording"


# Another client holds the keyboard, as a screen locker does: Super+Tab goes to it and
# switches nothing, and the program still answers once the keyboard is let go.
"$test_window" Holder --hold-keyboard >"$work/Holder" &
holder_pid=$!
holding() { grep -q '^holding' "$work/Holder"; }
if within 10 holding; then
  holder=$(sed -n 's/^ready //p' "$work/Holder" | head -n 1)
  within 5 is_active "$holder" || fail "the holding window is not the active window"
  xdotool keydown super key Tab keyup super type 'held'
  typedHeld() { [ "$(sed -n 's/^text: //p' "$work/Holder" | tail -n 1)" = "held" ]; }
  within 5 typedHeld || fail "the keys did not reach the client that holds the keyboard"
  panel && fail "the switcher panel showed while another client held the keyboard"
  is_active "$holder" || fail "Super+Tab switched to $(active) while another client held the keyboard"
  kill "$holder_pid" 2>/dev/null
  wait "$holder_pid" 2>/dev/null
  xdotool windowactivate --sync "$beta" 2>/dev/null
  within 5 is_active "$beta" || fail "Beta could not be activated after the holder ended"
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
