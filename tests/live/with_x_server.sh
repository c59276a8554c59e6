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
# Starts the X server $2 with the arguments after it, its process id in the variable
# named $1, and points DISPLAY at it. The server writes its display number once it
# accepts clients; a server that dies first closes the pipe and the read ends empty.
start_server() {
  local variable=$1 program=$2 number
  shift 2
  mkfifo "$work/$program.display"
  "$program" -displayfd 3 "$@" -nolisten tcp 3>"$work/$program.display" 2>"$work/$program.log" &
  printf -v "$variable" '%s' "$!"
  number=$(timeout 20 head -n 1 "$work/$program.display")
  if [ -z "$number" ]; then
    echo "$program did not start:"
    cat "$work/$program.log"
    exit 1
  fi
  export DISPLAY=":$number"
}
start_server server Xvfb -screen 0 $((1280 * monitors))x800x24
if [ "$monitors" = 2 ]; then
  start_server nested Xephyr +xinerama -screen 1280x800+0+0 -screen 1280x800+1280+0
fi
"$@"
