#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb, 1280x800, 24 bits). The server picks a
# free display itself (-displayfd), so tests that run at once never share or race for
# one, as display numbers guessed from lock files can. With ORLUNE_X_MONITORS=2 the
# display has two 1280x800 monitors side by side: a nested server (Xephyr) inside the
# Xvfb, with one screen per monitor joined by Xinerama.
# Usage: with_x_server.sh COMMAND...
set -uo pipefail
command -v Xvfb >/dev/null || { echo "skipped: Xvfb is not installed"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/orlune-x.XXXXXX") || exit 1
server=
nested=
cleanup() {
  [ -n "$nested" ] && kill "$nested" 2>/dev/null && wait "$nested" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
monitors=${ORLUNE_X_MONITORS:-1}
if [ "$monitors" = 2 ]; then
  command -v Xephyr >/dev/null || { echo "skipped: Xephyr is not installed"; exit 77; }
fi
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 $((1280 * monitors))x800x24 -nolisten tcp 3>"$work/display" 2>"$work/log" &
server=$!
# The server writes its display number once it accepts clients; a server that dies
# first closes the pipe and the read ends empty.
number=$(timeout 20 head -n 1 "$work/display")
if [ -z "$number" ]; then
  echo "Xvfb did not start:"
  cat "$work/log"
  exit 1
fi
export DISPLAY=":$number"
if [ "$monitors" = 2 ]; then
  mkfifo "$work/nested"
  Xephyr -displayfd 3 +xinerama -screen 1280x800+0+0 -screen 1280x800+1280+0 -nolisten tcp \
    3>"$work/nested" 2>"$work/nested-log" &
  nested=$!
  number=$(timeout 20 head -n 1 "$work/nested")
  if [ -z "$number" ]; then
    echo "Xephyr did not start:"
    cat "$work/nested-log"
    exit 1
  fi
  export DISPLAY=":$number"
fi
"$@"
