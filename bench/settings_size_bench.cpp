// What a small setting costs the save queue while the store holds the large snippet
// library (some 28 MB): the bytes the process writes and the time of the save, for a
// Command-Tab switch (which stores the recent applications) and for a start.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <fstream>
#include <string>

#include "large_library.h"
#include "platform/defaults.h"
#include "platform/linux/file_defaults.h"
#include "platform/notifications.h"
#include "platform/sim/sim_desktop.h"
#include "snippets/snippet_store.h"
#include "support/temp_folder.h"

namespace {

using namespace orlune::platform;

// Bytes this process has handed to write() so far.
double bytesWritten() {
  std::ifstream io("/proc/self/io");
  std::string name;
  double value = 0;
  while (io >> name >> value)
    if (name == "wchar:") return value;
  return 0;
}

// CPU seconds of this thread so far, in the program's own code and in the kernel (where
// the syncs of an atomic write spend theirs).
std::pair<double, double> threadTimes() {
  rusage usage{};
  ::getrusage(RUSAGE_THREAD, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

void countWrites(benchmark::State& state, double bytesBefore,
                 std::pair<double, double> timesBefore) {
  using benchmark::Counter;
  const auto [user, system] = threadTimes();
  state.counters["bytesWritten"] = Counter(bytesWritten() - bytesBefore, Counter::kAvgIterations);
  state.counters["userMs"] = Counter((user - timesBefore.first) * 1e3, Counter::kAvgIterations);
  state.counters["kernelMs"] =
      Counter((system - timesBefore.second) * 1e3, Counter::kAvgIterations);
}

const Value& recents(bool flip) {
  static const Value a = stringArrayValue({"org.atlas", "org.quill", "org.ledger"});
  static const Value b = stringArrayValue({"org.quill", "org.atlas", "org.ledger"});
  return flip ? b : a;
}

// One switch: the recents change and the save queue writes the settings (flush runs the
// save on this thread, so the time is the save's).
void BM_SwitchSaveWithLargeLibrary(benchmark::State& state) {
  orlune::testing::TempFolder folder;
  orlune::bench::writeLargeLibrarySettings(folder / "defaults.json");
  sim::SimDesktop desktop;
  UserDefaults defaults(
      desktop.notifications,
      std::make_unique<linux_platform::FileDefaultsPersistence>(folder / "defaults.json"));
  // The first save may move a file of an earlier form; not counted.
  defaults.set("switcherRecentApplications", recents(false));
  defaults.flush();
  bool flip = false;
  const double before = bytesWritten();
  const auto times = threadTimes();
  for (auto _ : state) {
    flip = !flip;
    defaults.set("switcherRecentApplications", recents(flip));
    defaults.flush();
  }
  countWrites(state, before, times);
}
BENCHMARK(BM_SwitchSaveWithLargeLibrary)->Unit(benchmark::kMillisecond);

// A start and a quit with the library, as the program makes them: the store read, the
// library taken from it, the recents written again as they were, and the final save.
void BM_StartWithLargeLibrary(benchmark::State& state) {
  orlune::testing::TempFolder folder;
  orlune::bench::writeLargeLibrarySettings(folder / "defaults.json");
  sim::SimDesktop desktop;
  desktop.install();
  auto start = [&] {
    UserDefaults defaults(
        desktop.notifications,
        std::make_unique<linux_platform::FileDefaultsPersistence>(folder / "defaults.json"));
    orlune::snippets::SnippetStore store(defaults);
    benchmark::DoNotOptimize(store.snippets.get().size());
    defaults.set("switcherRecentApplications", recents(false));
  };
  // The first start may move a file of an earlier form; not counted.
  start();
  const double before = bytesWritten();
  const auto times = threadTimes();
  for (auto _ : state) start();
  countWrites(state, before, times);
}
BENCHMARK(BM_StartWithLargeLibrary)->Unit(benchmark::kMillisecond);

}  // namespace
