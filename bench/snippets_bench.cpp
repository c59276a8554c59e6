// Loading and saving a large snippet library: 1,000 snippets, a tenth of them with an
// image of about 100 KB, as the store reads it at start and writes it after each change.
#include <benchmark/benchmark.h>

#include <random>

#include "platform/linux/file_defaults.h"
#include "platform/sim/sim_desktop.h"
#include "snippets/snippet_json.h"
#include "snippets/snippet_store.h"
#include "support/temp_folder.h"

namespace {

using namespace orlune::snippets;
using orlune::platform::Data;

std::vector<TextSnippet> largeLibrary() {
  std::mt19937 random(7);
  std::vector<TextSnippet> library;
  for (int i = 0; i < 1000; ++i) {
    SnippetContent content{SnippetContentBlock::text("Snippet number " + std::to_string(i) +
                                                     " with a paragraph of ordinary text.\n" +
                                                     std::string(200, 'x'))};
    if (i % 10 == 0) {
      Data bytes(100 * 1024);
      for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
      content.push_back(SnippetContentBlock::image({std::move(bytes), "public.png", "p.png"}));
    }
    library.emplace_back(orlune::platform::Uuid::random(), "Title " + std::to_string(i),
                         "s" + std::to_string(i), std::move(content), 700000000.0 + i,
                         700000000.0 + i);
  }
  return library;
}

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
  state.counters["MB"] =
      static_cast<double>(std::filesystem::file_size(folder / "defaults.json")) / 1e6;
}
BENCHMARK(BM_SnippetLibraryStartUp)->Unit(benchmark::kMillisecond);

// One change: the whole library is encoded and written under its key.
void BM_SnippetLibrarySave(benchmark::State& state) {
  orlune::platform::sim::SimDesktop desktop;
  desktop.install();
  SnippetStore store(desktop.defaults);
  store.replaceAll(largeLibrary());
  const TextSnippet first = store.snippets.get().front();
  for (auto _ : state) store.recordUse(first);
}
BENCHMARK(BM_SnippetLibrarySave)->Unit(benchmark::kMillisecond);

}  // namespace
