/*
 * Shared setup for the benchmarks. One Qt application is held by a file-local owner:
 * ensureApplication creates it if none exists, and endApplication destroys it.
 * storeWindowShortcuts writes up to six shortcuts into the simulated defaults.
 * measureOrdinaryKeyDown starts a tap, times its static callback on a copy of a single key-down
 * event, and counts allocations. randomAppName and LauncherSetup build a seeded launcher model:
 * applications and snippets first, then the catalog, and last the engine that refers to them.
 */
#include "bench_fixtures.h"

#include <array>
#include <vector>

#include <QApplication>

#include "allocation_count.h"
#include "app/defaults.h"
#include "platform/ui/qt_startup.h"

namespace orlune::bench {

namespace {
// Stays null when a QApplication already existed, so endApplication then leaves that one alone.
std::unique_ptr<QApplication> application;
}  // namespace

void ensureApplication() {
  if (QApplication::instance()) return;
  // Runs before the QApplication is constructed, because Qt picks its platform during
  // construction.
  platform::qt::prepareOffscreenApplication();
  // These are static because QApplication keeps references to argc and argv for as long as it
  // lives. argv ends with a null pointer.
  static int argc = 1;
  static char name[] = "orlune_bench";
  static char* argv[] = {name, nullptr};
  application = std::make_unique<QApplication>(argc, argv);
}

void endApplication() {
  application.reset();
}

void storeWindowShortcuts(platform::sim::SimDesktop& desktop, std::int64_t count) {
  static constexpr std::array names{"leftHalf", "rightHalf", "maximize",
                                    "center",   "restore",   "nextDisplay"};
  platform::Dictionary shortcuts;
  // The loop stops at count or at six names. A count above 6 stores all six, and a count of 0 or
  // less stores none. Key codes follow 123 + i % 4, so six shortcuts get 123, 124, 125, 126, 123
  // and 124.
  for (std::int64_t i = 0; i < count && i < std::int64_t{names.size()}; ++i)
    shortcuts.emplace(names[static_cast<std::size_t>(i)],
                      platform::Array{std::int64_t{123} + i % 4, std::int64_t{0xC0000}});
  // With nothing to store, the key is not written at all.
  if (!shortcuts.empty())
    desktop.defaults.set(settings::keys::windowCommandShortcuts.key, shortcuts);
}

void measureOrdinaryKeyDown(benchmark::State& state, platform::sim::SimDesktop& desktop,
                            input::HotKeyTap& tap) {
  // If the tap will not start, the benchmark is reported as an error and nothing is timed.
  if (!tap.start()) {
    state.SkipWithError("tap did not start");
    return;
  }
  const platform::Event key = desktop.events.makeKeyboardEvent(0, true);
  const std::size_t before = allocationCount();
  for (auto _ : state) {
    // The event is copied fresh each iteration because the callback receives it by non-const
    // reference, so every call sees the same input.
    platform::Event e = key;
    benchmark::DoNotOptimize(input::HotKeyTap::tapCallback(platform::EventType::keyDown, e, &tap));
  }
  // The total count over all iterations is divided by the iteration count, giving allocations per
  // key.
  state.counters["allocs/key"] = benchmark::Counter(
      static_cast<double>(allocationCount() - before), benchmark::Counter::kAvgIterations);
  tap.stop();
}

std::string randomAppName(std::mt19937& random, int i) {
  static const std::vector<std::string> words{
      "Visual",  "Studio",  "Code",     "Mail",     "Notes",    "Photo",    "Editor",   "Pro",
      "Music",   "Terminal", "Calendar", "Preview", "Files",    "Maps",     "Books",    "News",
      "Weather", "Clock",   "Reminder", "Console",  "Activity", "Monitor",  "Disk",     "Utility",
      "Font",    "Color",   "Sync",     "Capture",  "Screen",   "Sharing",  "Remote",   "Desktop",
      "Cloud",   "Drive",   "Office",   "Word",     "Player",   "Recorder", "Converter", "Manager"};
  // Picks uniformly among the 40 words.
  std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
  std::string name = words[pick(random)];
  // For example, i = 77 gives two words (77 % 3 = 2), then " 5" (77 % 7 = 0 and 77 % 24 = 5), then
  // ".app" (77 % 11 = 0).
  if (i % 3 != 0) name += " " + words[pick(random)];
  if (i % 7 == 0) name += " " + std::to_string(i % 24);
  if (i % 11 == 0) name += ".app";
  return name;
}

LauncherSetup::LauncherSetup(int apps, int snippetCount) {
  desktop.install();
  settings::registerCmdTabDefaults();
  // The fixed seed repeats the names. The same generator then goes on to the snippet titles, so
  // those titles depend on apps.
  std::mt19937 random(11);
  for (int i = 0; i < apps; ++i)
    desktop.files.installApplication(randomAppName(random, i),
                                     "com.example.app" + std::to_string(i), "/Applications");
  clipboard = std::make_unique<clipboard::ClipboardHistoryStore>(std::filesystem::path());
  snippets = std::make_unique<snippets::SnippetStore>(desktop.defaults);
  std::vector<snippets::TextSnippet> library;
  for (int i = 0; i < snippetCount; ++i)
    library.emplace_back(platform::Uuid::random(),
                         randomAppName(random, i) + " reply " + std::to_string(i), "",
                         snippets::SnippetContent{snippets::SnippetContentBlock::text("text")},
                         0.0, 0.0);
  snippets->replaceAll(std::move(library));
  // The catalog and stores must exist before the engine, which takes them by reference. Members
  // are destroyed in reverse order of declaration, so the engine goes first.
  catalog = std::make_unique<launcher::AppCatalog>();
  engine = std::make_unique<launcher::LauncherEngine>(*catalog, *clipboard, *snippets);
  engine->prepareForShow();
}

}  // namespace orlune::bench
