// Loading and saving a large snippet library: 1,000 snippets, a tenth of them with an
// image of about 100 KB, as the store reads it at start and writes it after each change.
#include <benchmark/benchmark.h>

#include "app/defaults.h"
#include "platform/linux/file_defaults.h"
#include "platform/sim/sim_desktop.h"
#include "snippets/snippet_expander.h"
#include "snippets/snippet_json.h"
#include "snippets/snippet_store.h"
#include "large_library.h"
#include "support/temp_folder.h"

namespace {

using namespace orlune::snippets;
using orlune::platform::Data;

using orlune::bench::largeLibrary;

void BM_SnippetLibraryLoad(benchmark::State& state) {
  orlune::platform::sim::SimDesktop desktop;
  desktop.install();
  Data bytes = encodeLibrary(largeLibrary());
  desktop.defaults.set(SnippetStore::defaultsKey, bytes);
  for (auto _ : state) {
    SnippetStore store(desktop.defaults);
    benchmark::DoNotOptimize(store.snippets.get().size());
  }
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_SnippetLibraryLoad)->Unit(benchmark::kMillisecond);

// The same library at start as the program meets it: the settings file is read and
// decoded, then the library under its key.
void BM_SnippetLibraryStartUp(benchmark::State& state) {
  orlune::platform::sim::SimDesktop desktop;
  desktop.install();
  orlune::testing::TempFolder folder;
  using orlune::platform::linux_platform::FileDefaultsPersistence;
  FileDefaultsPersistence(folder / "defaults.json")
      .save({{std::string(SnippetStore::defaultsKey), encodeLibrary(largeLibrary())}});
  for (auto _ : state) {
    orlune::platform::UserDefaults defaults(
        desktop.notifications, std::make_unique<FileDefaultsPersistence>(folder / "defaults.json"));
    SnippetStore store(defaults);
    benchmark::DoNotOptimize(store.snippets.get().size());
  }
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(folder / "defaults.json") +
                                             std::filesystem::file_size(folder / "snippets.json")) /
                        1e6;
}
BENCHMARK(BM_SnippetLibraryStartUp)->Unit(benchmark::kMillisecond);

// One use recorded, as the caller pays for it: the list is changed in place of one
// snippet and the encoding waits for the save queue.
void BM_SnippetRecordUse(benchmark::State& state) {
  orlune::platform::sim::SimDesktop desktop;
  desktop.install();
  SnippetStore store(desktop.defaults);
  store.replaceAll(largeLibrary());
  const TextSnippet used = store.snippets.get()[500];  // one with an image
  for (auto _ : state) store.recordUse(used);
}
BENCHMARK(BM_SnippetRecordUse)->Unit(benchmark::kMicrosecond);

// The same with the expander listening: it hears of the new list at once, and of the
// settings written on the main queue afterwards. Arg 0 times the caller, 1 the main
// queue's work that follows.
void BM_SnippetRecordUseWithExpander(benchmark::State& state) {
  orlune::platform::sim::SimDesktop desktop;
  desktop.install();
  orlune::settings::registerCmdTabDefaults();
  SnippetStore store(desktop.defaults);
  store.replaceAll(largeLibrary());
  auto expander = SnippetExpander::make(store, desktop.defaults);
  desktop.dispatch.runUntilIdle();
  const TextSnippet used = store.snippets.get()[500];
  const bool afterwards = state.range(0) == 1;
  for (auto _ : state) {
    if (afterwards) state.PauseTiming();
    store.recordUse(used);
    if (afterwards) state.ResumeTiming(); else state.PauseTiming();
    desktop.dispatch.runUntilIdle();
    if (!afterwards) state.ResumeTiming();
  }
}
BENCHMARK(BM_SnippetRecordUseWithExpander)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A setting changed elsewhere: the expander reads its trigger again, the list unchanged.
void BM_ExpanderSettingsChange(benchmark::State& state) {
  orlune::platform::sim::SimDesktop desktop;
  desktop.install();
  orlune::settings::registerCmdTabDefaults();
  SnippetStore store(desktop.defaults);
  store.replaceAll(largeLibrary());
  auto expander = SnippetExpander::make(store, desktop.defaults);
  std::int64_t n = 0;
  for (auto _ : state) {
    desktop.defaults.set("benchUnrelated", ++n);
    desktop.dispatch.runUntilIdle();
  }
}
BENCHMARK(BM_ExpanderSettingsChange)->Unit(benchmark::kMicrosecond);

// One snippet edited and saved from the window: four publications and the checks of
// its title and shortcut against the library.
void BM_SnippetEdit(benchmark::State& state) {
  orlune::platform::sim::SimDesktop desktop;
  desktop.install();
  SnippetStore store(desktop.defaults);
  store.replaceAll(largeLibrary());
  const TextSnippet edited = store.snippets.get()[700];
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    store.update(edited, flip ? "Renamed" : "Title 700", "s700",
                 {SnippetContentBlock::text(flip ? "New text" : "Old text")});
  }
}
BENCHMARK(BM_SnippetEdit)->Unit(benchmark::kMicrosecond);

// The save queue's part of one change: the whole library encoded.
void BM_SnippetLibraryEncode(benchmark::State& state) {
  SnippetList library(largeLibrary());
  for (auto _ : state) benchmark::DoNotOptimize(encodeLibrary(library).size());
}
BENCHMARK(BM_SnippetLibraryEncode)->Unit(benchmark::kMillisecond);

}  // namespace
