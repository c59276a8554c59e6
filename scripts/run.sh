#!/usr/bin/env bash
# Installs what is missing, builds, and plays a scenario on the simulated desktop
# (the tour by default). Usage: scripts/run.sh [scenario-file]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh release
scenario=${1:-examples/tour.scenario}
pictures=build/pictures
export QT_QPA_PLATFORM=offscreen
status=0
build/release/src/orlune --scenario "$scenario" --pictures "$pictures" || status=$?
echo "pictures the scenario took are in $pictures/"
exit "$status"
