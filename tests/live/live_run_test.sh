#!/usr/bin/env bash
# Starts orlune live on an X server with private XDG folders, waits until it runs,
# checks what it wrote and with which modes, stops it with SIGTERM and checks that it
# shut down in order. Every wait is bounded.
# Usage (under an X server, as xvfb-run gives one): live_run_test.sh ORLUNE
set -uo pipefail
orlune=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/orlune-live.XXXXXX") || exit 1
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/live_support.sh"
mode() { stat -c %a "$1" 2>/dev/null || echo missing; }

# --help and a session without a display answer at once.
"$orlune" --help | grep -q '^usage: orlune$' || fail "--help prints no usage"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$orlune" 2>/dev/null
[ $? -eq 1 ] || fail "without a display orlune should refuse to start"

export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export XDG_CACHE_HOME=$work/cache XDG_STATE_HOME=$work/state XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" && mkdir -m 0700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb

# A settings file as an earlier run left it, too open, with an fn-key suppression still
# recorded: start-up undoes the record and so rewrites the file, keeping the rest.
settings=$XDG_CONFIG_HOME/orlune/defaults.json
mkdir -m 0755 "$XDG_CONFIG_HOME/orlune"
cat >"$settings" <<'JSON'
{"format": "orlune-defaults", "version": 1, "values": {
  "fnUsageSuppressionActive": {"bool": true},
  "mouseScrollNavigationEnabled": {"bool": true}}}
JSON
chmod 0644 "$settings"

# Starts orlune in the background and waits until it says it runs.
start() {
  "$orlune" >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  running() { grep -q '^orlune: running' "$work/stderr"; }
  within 30 running && return 0
  fail "orlune did not report that it runs"
  cat "$work/stderr"
  exit 1
}
# Sends the signal and checks that orlune shut down in order.
stop() {
  kill -"$1" "$pid"
  gone() { ! kill -0 "$pid" 2>/dev/null; }
  if within 30 gone; then
    wait "$pid"
    local status=$?
    pid=
    [ "$status" = 0 ] || fail "exit status $status after SIG$1"
    [ "$(tail -n 1 "$work/stderr")" = "orlune: quit" ] || fail "no orderly quit after SIG$1"
  else
    fail "orlune did not quit within 30 s of SIG$1"
  fi
  [ -s "$work/stdout" ] && fail "a live run printed on standard output"
}
report() {
  echo "--- standard error of orlune:"
  cat "$work/stderr"
}

start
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
((failures)) && report

# A second start finds everything in place; Ctrl-C stops it as SIGTERM does.
before=$(cat "$settings" "$autostart/orlune.desktop")
start
stop INT
[ "$(cat "$settings" "$autostart/orlune.desktop")" = "$before" ] || fail "a second run changed the files"

if ((failures)); then
  report
  exit 1
fi
echo "orlune ran live and quit in order"
