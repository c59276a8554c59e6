#!/usr/bin/env bash
# Installs what is missing, builds, and plays a scenario on the simulated desktop
# (the tour by default). Usage: scripts/run.sh [scenario-file]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh release
scenario=${1:-examples/tour.scenario}
export QT_QPA_PLATFORM=offscreen
exec build/release/orlune --scenario "$scenario" --pictures build/pictures
