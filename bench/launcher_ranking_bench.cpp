// Re-ranking the launcher's candidates for one keystroke, as the engine does on every
// edit of the query: 1,000 and 10,000 applications beside the window commands, actions,
// screenshot actions and 200 snippets. Also counts the allocations of one ranking.
#include <benchmark/benchmark.h>

#include <random>

#include "allocation_count.h"

#include "app/defaults.h"
#include "clipboard/clipboard_history_store.h"
#include "launcher/app_catalog.h"
#include "launcher/launcher_engine.h"
#include "platform/sim/sim_desktop.h"
#include "snippets/snippet_store.h"

namespace {

using namespace orlune;

const std::vector<std::string> words{
    "Visual", "Studio", "Code",    "Safari",   "Mail",     "Notes",    "Photo",   "Editor",
    "Pro",    "Music",  "Studio",  "Terminal", "Calendar", "Preview",  "Finder",  "Maps",
    "Books",  "News",   "Stocks",  "Weather",  "Clock",    "Reminder", "Pages",   "Numbers",
    "Keynote", "Xcode", "Simulator", "Console", "Activity", "Monitor", "Disk",    "Utility",
    "Font",   "Book",   "Color",   "Sync",     "Capture",  "Screen",   "Sharing", "Remote",
    "Desktop", "Cloud", "Drive",   "Office",   "Word",     "Excel",    "Slack",   "Zoom",
    "Chrome", "Firefox", "Player", "Recorder", "Converter", "Manager", "Helper",  "Tools"};

std::string randomName(std::mt19937& random, int i) {
  std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
  std::string name = words[pick(random)];
  if (i % 3 != 0) name += " " + words[pick(random)];
  if (i % 7 == 0) name += " " + std::to_string(i % 24);
  if (i % 11 == 0) name += ".app";
  return name;
}

struct Setup {
  platform::sim::SimDesktop desktop;
  std::unique_ptr<clipboard::ClipboardHistoryStore> clipboard;
  std::unique_ptr<snippets::SnippetStore> snippets;
  std::unique_ptr<launcher::AppCatalog> catalog;
  std::unique_ptr<launcher::LauncherEngine> engine;

  explicit Setup(int apps) {
    desktop.install();
    settings::registerCmdTabDefaults();
    std::mt19937 random(11);
    for (int i = 0; i < apps; ++i)
      desktop.files.installApplication(randomName(random, i), "com.example.app" + std::to_string(i),
                                       "/Applications");
    clipboard = std::make_unique<clipboard::ClipboardHistoryStore>(std::filesystem::path());
    snippets = std::make_unique<snippets::SnippetStore>(desktop.defaults);
    std::vector<snippets::TextSnippet> library;
    for (int i = 0; i < 200; ++i)
      library.emplace_back(platform::Uuid::random(), randomName(random, i) + " reply " + std::to_string(i),
                           "", snippets::SnippetContent{snippets::SnippetContentBlock::text("text")},
                           0.0, 0.0);
    snippets->replaceAll(std::move(library));
    catalog = std::make_unique<launcher::AppCatalog>();
    engine = std::make_unique<launcher::LauncherEngine>(*catalog, *clipboard, *snippets);
    engine->prepareForShow();
  }
};

void BM_RerankOneKeystroke(benchmark::State& state) {
  Setup setup(static_cast<int>(state.range(0)));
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

// The candidates prepared again, as after a show with changed applications.
void BM_PrepareCandidates(benchmark::State& state) {
  Setup setup(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    setup.engine->prepareForShow();
    setup.engine->query = "v";
    setup.engine->query = "";
  }
}
BENCHMARK(BM_PrepareCandidates)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
