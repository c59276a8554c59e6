#!/usr/bin/env bash
# Starts orlune live on an X server with private XDG folders, waits until it runs,
# checks what it wrote and with which modes, stops it with SIGTERM and checks that it
# shut down in order. Every wait is bounded.
# Usage (under an X server, as xvfb-run gives one): live_run_test.sh ORLUNE
set -uo pipefail
orlune=$1
source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
private_work live

# --help and a session without a display answer at once.
"$orlune" --help | grep -q '^usage: orlune$' || fail "--help prints no usage"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$orlune" 2>/dev/null
[ $? -eq 1 ] || fail "without a display orlune should refuse to start"

export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export XDG_CACHE_HOME=$work/cache XDG_STATE_HOME=$work/state XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb

# A settings file as an earlier run left it: start-up rewrites it, keeping the rest.
settings=$XDG_CONFIG_HOME/orlune/defaults.json
mkdir -m 0755 "$XDG_CONFIG_HOME/orlune"
old_settings_into "$settings"

# Sends the signal and checks that orlune shut down in order.
stop() {
  stop_orlune "$1" && quit_in_order
  [ -s "$work/stdout" ] && fail "a live run printed on standard output"
}

start_orlune
autostart=$XDG_CONFIG_HOME/autostart
[ "$(mode "$autostart/orlune.desktop")" = 600 ] || fail "autostart entry mode $(mode "$autostart/orlune.desktop")"
[ "$(mode "$autostart")" = 700 ] || fail "autostart folder mode $(mode "$autostart")"
grep -qF "Exec=\"$(realpath "$orlune")\"" "$autostart/orlune.desktop" 2>/dev/null || fail "autostart entry starts something else"

rewritten() { ! grep -q fnUsageSuppression "$settings"; }
within 10 rewritten || fail "the settings file was not rewritten"
[ "$(mode "$settings")" = 600 ] || fail "settings file mode $(mode "$settings")"
[ "$(mode "$(dirname "$settings")")" = 700 ] || fail "settings folder mode $(mode "$(dirname "$settings")")"
grep -q mouseScrollNavigationEnabled "$settings" || fail "a stored setting was lost"

# On this X11 session the keyboard is watched: what is missing (if anything) is told once.
[ "$(grep -c 'does not let programs' "$work/stderr")" -le 1 ] || fail "the missing services are told more than once"
grep -q 'watch the keyboard' "$work/stderr" && fail "orlune says it cannot watch the keyboard on X11"

stop TERM
((failures)) && show "standard error of orlune" "$work/stderr"

# A second start finds everything in place; Ctrl-C stops it as SIGTERM does.
before=$(cat "$settings" "$autostart/orlune.desktop")
start_orlune
stop INT
[ "$(cat "$settings" "$autostart/orlune.desktop")" = "$before" ] || fail "a second run changed the files"

((failures)) && finish
echo "orlune ran live and quit in order"
