/*
 * Runs the selected benchmarks, then ends the shared Qt application before main returns.
 */
#include <benchmark/benchmark.h>

#include "bench_fixtures.h"

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Ended here, while Qt is whole.
  orlune::bench::endApplication();
  return 0;
}
