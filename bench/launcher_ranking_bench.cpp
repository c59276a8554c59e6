// Re-ranking the launcher's candidates for one keystroke, as the engine does on every
// edit of the query: 1,000 and 10,000 applications beside the window commands, actions,
// screenshot actions and 200 snippets. Also counts the allocations of one ranking.
#include <benchmark/benchmark.h>

#include "allocation_count.h"
#include "bench_fixtures.h"

namespace {

using namespace orlune;

using Setup = bench::LauncherSetup;

void BM_RerankOneKeystroke(benchmark::State& state) {
  Setup setup(static_cast<int>(state.range(0)), 200);
  // Typing "visual s" one character at a time, then again.
  const std::vector<std::string> keystrokes{"v", "vi", "vis", "visu", "visua", "visual", "visual ",
                                            "visual s"};
  std::size_t k = 0;
  std::size_t before = orlune::bench::allocationCount();
  long rankings = 0;
  for (auto _ : state) {
    setup.engine->query = keystrokes[k];
    k = (k + 1) % keystrokes.size();
    ++rankings;
    benchmark::DoNotOptimize(setup.engine->results.get().size());
  }
  state.counters["allocs/ranking"] =
      static_cast<double>(orlune::bench::allocationCount() - before) / static_cast<double>(rankings);
  state.counters["candidates"] = static_cast<double>(state.range(0) + 24 + 4 + 200 + 7);
}
BENCHMARK(BM_RerankOneKeystroke)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The candidates prepared again, as after a show with changed applications: one is
// installed or removed before each show.
void BM_PrepareCandidates(benchmark::State& state) {
  Setup setup(static_cast<int>(state.range(0)), 200);
  bool installed = false;
  for (auto _ : state) {
    state.PauseTiming();
    if (installed)
      setup.desktop.files.remove("/Applications/Newcomer.app");
    else
      setup.desktop.files.installApplication("Newcomer", "com.example.newcomer", "/Applications");
    installed = !installed;
    state.ResumeTiming();
    setup.engine->prepareForShow();
    setup.engine->query = "v";
    setup.engine->query = "";
  }
}
BENCHMARK(BM_PrepareCandidates)->Arg(1000)->Unit(benchmark::kMillisecond);

// A show when the applications are those of the last show, the usual case.
void BM_ShowWithTheSameApplications(benchmark::State& state) {
  Setup setup(static_cast<int>(state.range(0)), 200);
  for (auto _ : state) {
    setup.engine->prepareForShow();
    setup.engine->query = "v";
    setup.engine->query = "";
  }
}
BENCHMARK(BM_ShowWithTheSameApplications)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
