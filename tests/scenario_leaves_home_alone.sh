#!/usr/bin/env bash
# Plays a scenario with an empty home folder of its own and fails when anything was
# written into it: a simulated run keeps every file in the simulated desktop's folders.
# Usage: scenario_leaves_home_alone.sh ORLUNE SCENARIO PICTURES_DIR
set -euo pipefail
orlune=$1 scenario=$2 pictures=$3
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_RUNTIME_DIR \
  HOME="$home" QT_QPA_PLATFORM=offscreen \
  "$orlune" --scenario "$scenario" --pictures "$pictures" >/dev/null
written=$(find "$home" -mindepth 1)
if [ -n "$written" ]; then
  echo "the scenario wrote into the user's folders:" >&2
  echo "$written" >&2
  exit 1
fi
