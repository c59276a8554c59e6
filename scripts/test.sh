#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Usage: scripts/test.sh [release|sanitize|tsan]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
flavour=${1:-release}
scripts/build.sh "$flavour"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
filter=()
[ "$flavour" = tsan ] && filter=(-L tsan)
ctest --test-dir "build/$flavour" --output-on-failure -j "$(nproc)" "${filter[@]}"
