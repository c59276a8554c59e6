#pragma once
// Set-ups that several benchmarks share: stored window-command shortcuts for the tap's
// key-down path, and a launcher engine over a catalog of generated application names.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "clipboard/clipboard_history_store.h"
#include "input/hotkey_tap.h"
#include "launcher/app_catalog.h"
#include "launcher/launcher_engine.h"
#include "platform/sim/sim_desktop.h"
#include "snippets/snippet_store.h"

namespace orlune::bench {

// The Qt application the view benchmarks draw in, made on first use (offscreen unless a
// platform was asked for). endApplication() ends it before the process exits: an
// application left to a static destructor would outlive Qt's own teardown.
void ensureApplication();
void endApplication();

// Stores `count` (0 to 6) window-command shortcuts that no ordinary letter matches.
void storeWindowShortcuts(platform::sim::SimDesktop& desktop, std::int64_t count);

// Starts the tap and times its callback for an ordinary key-down (a letter no rule
// takes), reporting the allocations per key; the tap is stopped again.
void measureOrdinaryKeyDown(benchmark::State& state, platform::sim::SimDesktop& desktop,
                            input::HotKeyTap& tap);

// A plausible application name of one to three words; the same seed gives the same list.
std::string randomAppName(std::mt19937& random, int i);

// The launcher's model on the simulated desktop, shown once, with `apps` installed
// applications and `snippets` snippets among its candidates.
struct LauncherSetup {
  platform::sim::SimDesktop desktop;
  std::unique_ptr<clipboard::ClipboardHistoryStore> clipboard;
  std::unique_ptr<snippets::SnippetStore> snippets;
  std::unique_ptr<launcher::AppCatalog> catalog;
  std::unique_ptr<launcher::LauncherEngine> engine;

  LauncherSetup(int apps, int snippetCount);
};

}  // namespace orlune::bench
