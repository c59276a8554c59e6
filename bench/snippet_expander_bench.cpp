// Inline expansion on the typing path: the expander's cost for an ordinary key, the main
// tap's whole ordinary key-down with the expander behind it, and the write of a snippet
// with a 1 MB picture that an expansion does inside the tap's callback.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <random>

#include "allocation_count.h"
#include "bench_fixtures.h"
#include "app/defaults.h"
#include "input/hotkey_tap.h"
#include "platform/sim/sim_desktop.h"
#include "snippets/snippet_expander.h"
#include "snippets/snippet_pasteboard_writer.h"
#include "snippets/snippet_store.h"
#include "switcher/switcher_engine.h"

namespace {

using namespace orlune::snippets;
using orlune::platform::Event;
using orlune::platform::EventType;

// A library of 500 text snippets, each with a shortcut.
void fillLibrary(SnippetStore& store) {
  std::vector<TextSnippet> library;
  for (int i = 0; i < 500; ++i)
    library.emplace_back(orlune::platform::Uuid::random(), "Title " + std::to_string(i),
                         "short" + std::to_string(i),
                         SnippetContent{SnippetContentBlock::text("Text " + std::to_string(i))},
                         700000000.0 + i, 700000000.0 + i);
  store.replaceAll(std::move(library));
}

void reportAllocations(benchmark::State& state, std::size_t before) {
  state.counters["allocs/key"] =
      benchmark::Counter(static_cast<double>(orlune::bench::allocationCount() - before),
                         benchmark::Counter::kAvgIterations);
}

// A letter typed in a long word: the word is full, so each key also drops its first.
void BM_ExpanderRecordOrdinaryKey(benchmark::State& state) {
  orlune::platform::sim::SimDesktop desktop;
  desktop.install();
  orlune::settings::registerCmdTabDefaults();
  SnippetStore store(desktop.defaults);
  fillLibrary(store);
  auto expander = SnippetExpander::make(store, desktop.defaults);
  Event semicolon = desktop.events.makeKeyboardEvent(41, true);
  Event letter = desktop.events.makeKeyboardEvent(0, true);
  expander->record(semicolon, 41);
  for (int i = 0; i < 40; ++i) expander->record(letter, 0);
  std::size_t before = orlune::bench::allocationCount();
  for (auto _ : state) benchmark::DoNotOptimize(expander->record(letter, 0));
  reportAllocations(state, before);
}
BENCHMARK(BM_ExpanderRecordOrdinaryKey);

// The main tap's ordinary key-down, every rule tried, ending in the expander. Argument:
// how many window commands have a stored shortcut (none of them matching).
void BM_HotKeyTapOrdinaryKeyDownWithExpander(benchmark::State& state) {
  orlune::platform::sim::SimDesktop desktop;
  desktop.install();
  orlune::settings::registerCmdTabDefaults();
  orlune::bench::storeWindowShortcuts(desktop, state.range(0));
  desktop.threads.setThreadCreationFails(true);  // the main tap handles everything
  SnippetStore store(desktop.defaults);
  fillLibrary(store);
  auto expander = SnippetExpander::make(store, desktop.defaults);
  orlune::switcher::SwitcherEngine engine;
  auto tap = std::make_shared<orlune::input::HotKeyTap>(engine);
  tap->onTypedKeyDown = [expander](const Event& event, std::int64_t keyCode) {
    return expander->record(event, keyCode);
  };
  tap->onMouseDown = [expander] { expander->resetBuffer(); };
  tap->onGlobalCommandFired = [expander] { expander->resetBuffer(); };
  orlune::bench::measureOrdinaryKeyDown(state, desktop, *tap);
}
BENCHMARK(BM_HotKeyTapOrdinaryKeyDownWithExpander)->Arg(0)->Arg(6);

// About 1 MB of PNG: noise does not compress.
orlune::platform::Data megabytePng() {
  QImage image(512, 512, QImage::Format_ARGB32);
  std::mt19937 random(3);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, static_cast<QRgb>(random()));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return orlune::platform::Data(bytes.begin(), bytes.end());
}

// Argument 0: the picture alone (one item); 1: a line of text before it (the mixed item
// with its rich text).
void BM_WriteSnippetWithMegabyteImage(benchmark::State& state) {
  orlune::platform::sim::SimDesktop desktop;
  desktop.install();
  SnippetContent content;
  if (state.range(0)) content.push_back(SnippetContentBlock::text("Our logo:\n"));
  auto png = megabytePng();
  state.counters["MB"] = static_cast<double>(png.size()) / 1e6;
  content.push_back(SnippetContentBlock::image({std::move(png), "public.png", "logo.png"}));
  TextSnippet snippet(orlune::platform::Uuid::random(), "Logo", "logo", std::move(content), 1, 1);
  for (auto _ : state) {
    if (!writeToPasteboard(snippet, desktop.pasteboard, true)) state.SkipWithError("write failed");
    state.PauseTiming();
    // Each write leaves a new file; the clean-up only takes day-old ones.
    for (const auto& file : std::filesystem::directory_iterator(temporaryImageFolder()))
      std::filesystem::remove(file.path());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WriteSnippetWithMegabyteImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
