// The main event tap's cost for an ordinary key-down: every rule is tried, the
// settings are read live, and the key ends at the typed-key callback.
#include <benchmark/benchmark.h>

#include "allocation_count.h"
#include "bench_fixtures.h"
#include "app/defaults.h"
#include "input/hotkey_tap.h"
#include "platform/sim/sim_desktop.h"
#include "switcher/switcher_engine.h"

namespace {

using orlune::platform::Event;
using orlune::platform::EventType;

// Argument: how many window commands have a stored shortcut (none of them matching).
void BM_HotKeyTapOrdinaryKeyDown(benchmark::State& state) {
  orlune::platform::sim::SimDesktop desktop;
  desktop.install();
  orlune::settings::registerCmdTabDefaults();
  orlune::bench::storeWindowShortcuts(desktop, state.range(0));
  desktop.threads.setThreadCreationFails(true);  // the main tap handles everything
  orlune::switcher::SwitcherEngine engine;
  auto tap = std::make_shared<orlune::input::HotKeyTap>(engine);
  std::int64_t typed = 0;
  tap->onTypedKeyDown = [&typed](const Event&, std::int64_t keyCode) {
    typed += keyCode;
    return false;
  };
  orlune::bench::measureOrdinaryKeyDown(state, desktop, *tap);
  benchmark::DoNotOptimize(typed);
}
BENCHMARK(BM_HotKeyTapOrdinaryKeyDown)->Arg(0)->Arg(6);

}  // namespace
