#!/usr/bin/env bash
# Runs a command on the X server of $DISPLAY with a window manager (openbox) that
# speaks the EWMH protocol, and stops the window manager afterwards. Exits 77 (skipped)
# where no such window manager or X tools are installed.
# Usage (under an X server, as xvfb-run gives one): with_window_manager.sh COMMAND...
set -uo pipefail
for tool in openbox xprop; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
config=$(mktemp -d "${TMPDIR:-/tmp}/orlune-wm.XXXXXX") || exit 1
wm=
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
  rm -rf "$config"
}
trap cleanup EXIT
# Openbox's own key bindings stay out of the way of the chords under test.
cat >"$config/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <keyboard></keyboard>
  <mouse></mouse>
</openbox_config>
XML
# The server takes clients before openbox starts: a nested server that has just named its
# display may still be setting up its screens.
for ((i = 0; i < 100; i++)); do
  xprop -root _NET_SUPPORTED >/dev/null 2>&1 && break
  sleep 0.1
done
# ORLUNE_OPENBOX_RC names another configuration, such as the packaged default one
# with its own key bindings. An openbox that could not open the display is started again,
# a few times.
up=
for ((attempt = 0; attempt < 3 && !up; attempt++)); do
  openbox --config-file "${ORLUNE_OPENBOX_RC:-$config/rc.xml}" >"$config/log" 2>&1 &
  wm=$!
  # The window manager is up once it names itself on the root window.
  for ((i = 0; i < 100; i++)); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && { up=1; break; }
    if ! kill -0 "$wm" 2>/dev/null; then
      wait "$wm" 2>/dev/null
      echo "openbox did not start (attempt $((attempt + 1))):"
      cat "$config/log"
      wm=
      sleep 0.5
      break
    fi
    sleep 0.1
  done
  [ -n "$wm" ] || continue
  [ -n "$up" ] || { echo "openbox did not come up within 10 s"; exit 1; }
done
[ -n "$up" ] || exit 1
# The command runs in an X11 session, whatever session started the tests.
export XDG_SESSION_TYPE=x11
# Tests that hold the window manager for a moment (SIGSTOP) find it here.
export ORLUNE_TEST_WM_PID=$wm
unset WAYLAND_DISPLAY
"$@"
