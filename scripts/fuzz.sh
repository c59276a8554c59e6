#!/usr/bin/env bash
# Builds the fuzz targets (clang: libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# into build/fuzz and runs each for SECONDS from its seed corpus.
# Usage: scripts/fuzz.sh [TARGET|all] [SECONDS]   (defaults: all, 20)
# TARGET is a file name of tests/fuzz without ".cpp", e.g. settings_file.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
target=${1:-all}
seconds=${2:-20}

names=()
if [ "$target" = all ]; then
  for source in tests/fuzz/*.cpp; do names+=("$(basename "$source" .cpp)"); done
elif [ -f "tests/fuzz/$target.cpp" ]; then
  names=("$target")
else
  echo "no fuzz target $target (tests/fuzz/$target.cpp)" >&2
  exit 2
fi

opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLUNE_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++)
command -v ccache >/dev/null && opts+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build/fuzz -G Ninja "${opts[@]}" >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target "${names[@]/#/fuzz_}"

export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The targets run side by side, one a core: the run takes SECONDS a round, not a target.
logs=build/fuzz/logs
mkdir -p "$logs"
run_one() {
  local name=$1
  # New inputs the run finds go to build/fuzz; the committed seeds are only read.
  local found=build/fuzz/corpus/$name crashes=build/fuzz/crashes/$name/
  mkdir -p "$found" "$crashes" "tests/fuzz/corpus/$name"
  "build/fuzz/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$crashes" "$found" "tests/fuzz/corpus/$name" \
    >"$logs/$name.log" 2>&1
}
declare -A pids=()
failed=()
settle() {  # waits for the oldest running target
  local name=$1
  if wait "${pids[$name]}"; then
    echo "== fuzz_$name, ${seconds} s: $(grep -E '^Done|^#[0-9]+ *DONE' "$logs/$name.log" | tail -1)"
  else
    echo "== fuzz_$name, ${seconds} s: FAILED"
    cat "$logs/$name.log"
    failed+=("$name")
  fi
  unset "pids[$name]"
}
running=()
for name in "${names[@]}"; do
  if ((${#running[@]} >= $(nproc))); then
    settle "${running[0]}"
    running=("${running[@]:1}")
  fi
  run_one "$name" &
  pids[$name]=$!
  running+=("$name")
done
for name in "${running[@]}"; do settle "$name"; done
if ((${#failed[@]})); then
  echo "failed: ${failed[*]}; the inputs that broke them are in build/fuzz/crashes/<target>/" >&2
  echo "(mend the fault with a unit test, then add the input to tests/fuzz/corpus/<target>/)" >&2
  exit 1
fi
