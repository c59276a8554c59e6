#!/usr/bin/env bash
# Runs the window-command benchmark against openbox's own key bindings for the same
# moves, on a private X server:
#   bench/x11/window_command_vs_openbox.sh build/release [BENCHMARK OPTIONS...]
set -euo pipefail
build=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
tests=$here/../../tests/live
config=$(mktemp -d "${TMPDIR:-/tmp}/orlune-wmbench.XXXXXX")
trap 'rm -rf "$config"' EXIT
# Left half and top half of the screen, as openbox's own actions.
cat >"$config/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <keyboard>
    <keybind key="C-A-Prior"><action name="MoveResizeTo">
      <x>0</x><y>0</y><width>50%</width><height>100%</height></action></keybind>
    <keybind key="C-A-Next"><action name="MoveResizeTo">
      <x>0</x><y>0</y><width>100%</width><height>50%</height></action></keybind>
  </keyboard>
  <mouse></mouse>
</openbox_config>
XML
export ORLUNE_OPENBOX_RC=$config/rc.xml
exec "$tests/with_x_server.sh" "$tests/with_window_manager.sh" \
  "$build/bench/orlune_x11_bench" --benchmark_filter=AgainstOpenbox "$@"
