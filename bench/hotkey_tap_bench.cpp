// The main event tap's cost for an ordinary key-down: every rule is tried, the
// settings are read live, and the key ends at the typed-key callback.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "app/defaults.h"
#include "input/hotkey_tap.h"
#include "platform/sim/sim_desktop.h"
#include "switcher/switcher_engine.h"

namespace {
std::atomic<std::size_t> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using orlune::platform::Event;
using orlune::platform::EventType;

// Argument: how many window commands have a stored shortcut (none of them matching).
void BM_HotKeyTapOrdinaryKeyDown(benchmark::State& state) {
  orlune::platform::sim::SimDesktop desktop;
  desktop.install();
  orlune::settings::registerCmdTabDefaults();
  orlune::platform::Dictionary shortcuts;
  const char* names[] = {"leftHalf", "rightHalf", "maximize", "center", "restore", "nextDisplay"};
  for (std::int64_t i = 0; i < state.range(0); ++i)
    shortcuts.emplace(names[i],
                      orlune::platform::Array{std::int64_t{123} + i % 4, std::int64_t{0xC0000}});
  if (!shortcuts.empty())
    desktop.defaults.set(orlune::settings::keys::windowCommandShortcuts.key, shortcuts);
  desktop.threads.setThreadCreationFails(true);  // the main tap handles everything
  orlune::switcher::SwitcherEngine engine;
  auto tap = std::make_shared<orlune::input::HotKeyTap>(engine);
  std::int64_t typed = 0;
  tap->onTypedKeyDown = [&typed](const Event&, std::int64_t keyCode) {
    typed += keyCode;
    return false;
  };
  if (!tap->start()) {
    state.SkipWithError("tap did not start");
    return;
  }
  Event key = desktop.events.makeKeyboardEvent(0, true);
  std::size_t before = allocations.load();
  for (auto _ : state) {
    Event e = key;
    benchmark::DoNotOptimize(
        orlune::input::HotKeyTap::tapCallback(EventType::keyDown, e, tap.get()));
  }
  state.counters["allocs/key"] = benchmark::Counter(
      static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
  benchmark::DoNotOptimize(typed);
  tap->stop();
}
BENCHMARK(BM_HotKeyTapOrdinaryKeyDown)->Arg(0)->Arg(6);

}  // namespace
