#!/usr/bin/env bash
# Plays a scenario as a person does from a working folder of their own, with the scenario
# and its pictures folder named relative to it, and checks that the pictures and the
# backup it exports land in that folder. The test's time limit catches a run that waits.
# Usage: scenario_relative_paths.sh ORLUNE SCENARIO WORK_DIR
set -euo pipefail
orlune=$1 scenario=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
relative=$(realpath --relative-to="$work" "$scenario")
cd "$work"
QT_QPA_PLATFORM=offscreen "$orlune" --scenario "$relative" --pictures pictures </dev/null >/dev/null
for file in pictures/switcher.png pictures/tour-backup/orlune-settings.toml; do
  if [ ! -f "$file" ]; then
    echo "the run did not write $work/$file" >&2
    exit 1
  fi
done
