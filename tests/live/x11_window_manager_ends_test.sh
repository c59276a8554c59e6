#!/usr/bin/env bash
# orlune live on an X server whose window manager ends while the program runs, killed
# and then asked to end (SIGTERM), and each time starts again: a window command typed
# twice while none runs says once on standard error that none runs; the first one after
# it came back says once that one runs again, and moves the window. Every wait is bounded.
# Usage (under with_window_manager.sh): x11_window_manager_ends_test.sh ORLUNE TEST-WINDOW
set -uo pipefail
orlune=$1
test_window=$2
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
need_tools xdotool xwininfo xprop openbox
[ -n "${ORLUNE_TEST_WM_PID:-}" ] || { echo "skipped: no window manager of the test's own"; exit 77; }
# The window manager that runs: first the one the test was started under, then the test's.
wm=$ORLUNE_TEST_WM_PID
private_work wm-ends wm
private_x11_session "$work"
# Left Half and Right Half on Control-Option-Left and -Right (Control 0x40000 with
# Option 0x80000).
write_settings <<'JSON'
{"format": "orlune-defaults", "version": 1, "values": {
  "windowCommandShortcuts": {"dictionary": {
    "leftHalf": {"array": [{"int": 123}, {"int": 786432}]},
    "rightHalf": {"array": [{"int": 124}, {"int": 786432}]}}}}}
JSON
cat >"$work/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
XML

# A window manager runs while the window its root property names is there and names
# itself: one that ended leaves the property behind.
wm_runs() {
  local check
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')
  [ -n "$check" ] && xprop -id "$check" _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "# $check\$"
}
wm_ended() { ! wm_runs; }
wm_runs_or_gone() { wm_runs || gone "$wm"; }
start_openbox() {
  openbox --config-file "$work/rc.xml" >"$work/openbox.log" 2>&1 &
  wm=$!
  within 20 wm_runs_or_gone && wm_runs
}
show_on_failure "openbox" "$work/openbox.log"
listed() { xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -qiw "$(printf '0x%x' "$window")"; }

none='^orlune: error: no window manager runs on this display'
again='^orlune: a window manager runs on this display again'
count() { grep -c "$1" "$work/stderr"; }
said() { [ "$(count "$1")" = "$2" ]; }

start_window window Alpha
start_orlune
activate "$window" || { echo "FAIL: the test window could not be activated"; finish; }
width=$(xwininfo -root | sed -n 's/^ *Width: //p')
height=$(xwininfo -root | sed -n 's/^ *Height: //p')
client() {
  xwininfo -id "$window" | awk -F: '/Absolute upper-left X/{x=$2} /Absolute upper-left Y/{y=$2}
    /^ *Width/{w=$2} /^ *Height/{h=$2} END{print x+0, y+0, w+0, h+0}'
}
# Whether the window's frame fills the left or right ($1) half of the screen.
at_half() {
  local left right top bottom x
  read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  x=$left
  [ "$1" = right ] && x=$((width / 2 + left))
  [ "$(client)" = "$x $top $((width / 2 - left - right)) $((height - top - bottom))" ]
}

# With the window manager running, a command works and nothing is said of it.
xdotool key ctrl+alt+Left
within 10 at_half left || fail "Left Half did not move the window: $(client)"
grep -q 'window manager' "$work/stderr" && fail "a window manager was spoken of while one ran"

ended=0
for signal in KILL TERM; do
  kill -"$signal" "$wm"
  within 10 wm_ended || { echo "FAIL: openbox did not end on SIG$signal"; finish; }
  # The first openbox is not the test's child; the test waits for its own.
  [ "$wm" = "$ORLUNE_TEST_WM_PID" ] || wait "$wm" 2>/dev/null
  wm=
  ended=$((ended + 1))
  xdotool key ctrl+alt+Right
  xdotool key ctrl+alt+Right
  within 10 said "$none" "$ended" ||
    fail "after SIG$signal, no window manager running was said $(count "$none") times, not $ended"

  start_openbox || { echo "FAIL: openbox did not start again after SIG$signal"; finish; }
  within 10 listed || { echo "FAIL: openbox did not manage the test window again"; finish; }
  activate "$window" || { echo "FAIL: the test window could not be activated again"; finish; }
  xdotool key ctrl+alt+Right
  within 10 at_half right || fail "Right Half did not move the window after SIG$signal: $(client)"
  # That key came after the two typed while none ran: they were both handled by now.
  within 5 said "$again" "$ended" ||
    fail "after SIG$signal, a window manager running again was said $(count "$again") times, not $ended"
  said "$none" "$ended" ||
    fail "after SIG$signal, no window manager running was said $(count "$none") times, not $ended"
  xdotool key ctrl+alt+Left
  within 10 at_half left || fail "Left Half did not move the window back after SIG$signal: $(client)"
done
said "$again" 2 || fail "a window manager running again was said $(count "$again") times, not 2"

stop_orlune && quit_in_order

((failures)) && finish
echo "a window manager that ended was said once each time, and so was its return; commands worked again"
