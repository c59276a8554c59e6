#!/usr/bin/env bash
# orlune live on an X server with a window manager: "Timed Capture" chosen in the
# launcher starts its own capture tool after the countdown, which saves the screen in
# the pictures folder. Every wait is bounded.
# Usage (under with_window_manager.sh): x11_screenshot_test.sh ORLUNE TEST-WINDOW
set -uo pipefail
orlune=$1
test_window=$2
for tool in xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/orlune-shot.XXXXXX") || exit 1
pid= window_pid= tools=
cleanup() {
  # The capture tool serves the clipboard after orlune: ended by its own number.
  for t in $tools; do kill -KILL "$t" 2>/dev/null; done
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$window_pid" ] && kill -KILL "$window_pid" 2>/dev/null && wait "$window_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"

private_x11_session "$work"
export QT_QPA_PLATFORM=xcb XDG_SESSION_TYPE=x11
unset WAYLAND_DISPLAY XDG_PICTURES_DIR DBUS_SESSION_BUS_ADDRESS

"$test_window" Alpha >"$work/window" &
window_pid=$!
ready() { grep -q '^ready ' "$work/window"; }
within 10 ready || { echo "FAIL: the test window did not start"; exit 1; }

"$orlune" >"$work/stdout" 2>"$work/stderr" &
pid=$!
within 30 running || { echo "FAIL: orlune did not report that it runs"; cat "$work/stderr"; exit 1; }
grep -q 'screenshots' "$work/stderr" && fail "orlune says screenshots stay off on X11"

# The launcher, the action typed and chosen as a person would.
launcher() { [ -n "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null)" ]; }
xdotool key alt+space
within 10 launcher || fail "Option-Space did not open the launcher"
xdotool type --delay 30 'Timed Capture'
xdotool key Return

shots=$HOME/Pictures/Screenshots
savedOne() { compgen -G "$shots/Screenshot from *.png" >/dev/null; }
within 30 savedOne || fail "no screenshot saved within 30 s of the timed capture"
if savedOne; then
  tools=$(ps -o pid= --ppid "$pid")
  shot=$(compgen -G "$shots/Screenshot from *.png" | head -n 1)
  width=$(xwininfo -root | sed -n 's/^ *Width: //p')
  height=$(xwininfo -root | sed -n 's/^ *Height: //p')
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  size=$(od -An -tu1 -j16 -N8 "$shot" |
    awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$size" = "$width $height" ] || fail "not the screen's size: $size"
  placeholderGone() { ! compgen -G "$XDG_RUNTIME_DIR/orlune/*.png" >/dev/null; }
  within 10 placeholderGone || fail "the placeholder stayed: $(ls "$XDG_RUNTIME_DIR/orlune")"
fi

kill -TERM "$pid"
gone() { ! kill -0 "$pid" 2>/dev/null; }
within 30 gone || fail "orlune did not quit within 30 s of SIGTERM"
wait "$pid"
pid=

if ((failures)); then
  echo "--- standard error of orlune:"
  cat "$work/stderr"
  exit 1
fi
echo "the timed capture from the launcher saved the screen after its countdown"
