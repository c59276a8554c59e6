#!/usr/bin/env bash
# Configures and builds into build/<flavour>. Flavours: release, sanitize, tsan.
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
case "$flavour" in
  # gcc builds release and tsan, clang sanitize: each run of CI builds the tree, tests and
  # benchmarks with both.
  release) opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=g++) ;;
  sanitize) opts=(-DCMAKE_BUILD_TYPE=Debug -DORLUNE_SANITIZE=ON -DORLUNE_BENCHMARKS=ON
    -DCMAKE_CXX_COMPILER=clang++) ;;
  tsan) opts=(-DCMAKE_BUILD_TYPE=Debug -DORLUNE_TSAN=ON -DORLUNE_BENCHMARKS=OFF
    -DCMAKE_CXX_COMPILER=g++) ;;
  *) echo "unknown flavour $flavour" >&2; exit 2 ;;
esac
# A compiler cache, when the machine has one, makes rebuilds of other checkouts cheap.
command -v ccache >/dev/null && opts+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "build/$flavour" -G Ninja "${opts[@]}" >/dev/null
# The ThreadSanitizer flavour builds only what it runs: the threaded input and platform tests.
targets=()
[ "$flavour" = tsan ] && targets=(--target test_input test_platform)
cmake --build "build/$flavour" -j "$(nproc)" "${targets[@]}"
