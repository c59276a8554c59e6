#!/usr/bin/env bash
# Times the live program's start, from launch until it reports that it runs, with no
# snippet library and with the large one side by side. Needs an X server:
#   xvfb-run -a bench/live_start.sh build/release/src/orlune build/release/bench/orlune-make-library [RUNS]
set -euo pipefail
orlune=$1
make_library=$2
runs=${3:-10}
work=$(mktemp -d "${TMPDIR:-/tmp}/orlune-start.XXXXXX")
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=xcb

# One private set of XDG folders per case.
prepare() {
  local home=$work/$1
  mkdir -p "$home/config/orlune" "$home/data" "$home/cache" "$home/state" "$home/home"
  mkdir -m 0700 -p "$home/runtime"
}
prepare empty
prepare large
"$make_library" "$work/large/config/orlune/defaults.json"

# Seconds from launch to the "running" line, for one start.
start_once() {
  local home=$work/$1
  local begin end pid
  # A line left by the previous start must not count for this one.
  rm -f "$home/stderr"
  begin=$(date +%s.%N)
  HOME=$home/home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
    XDG_CACHE_HOME=$home/cache XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/runtime \
    "$orlune" 2>"$home/stderr" >/dev/null &
  pid=$!
  # Waits on the program's own output, not on a clock.
  until grep -q '^orlune: running' "$home/stderr" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || { echo "orlune ended early" >&2; cat "$home/stderr" >&2; exit 1; }
    sleep 0.005
  done
  end=$(date +%s.%N)
  kill -TERM "$pid"
  wait "$pid" || true
  echo "$end - $begin" | bc
}

for case in empty large; do
  total=0
  best=
  for ((i = 0; i < runs; i++)); do
    t=$(start_once "$case")
    total=$(echo "$total + $t" | bc)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
  done
  printf '%-6s mean %.3f s  best %.3f s  (%d starts)\n' "$case" \
    "$(echo "$total / $runs" | bc -l)" "$best" "$runs"
done
