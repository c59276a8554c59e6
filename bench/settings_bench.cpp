// The event taps read the launcher shortcut and the switcher switch on every event.
#include <benchmark/benchmark.h>

#include "app/defaults.h"
#include "input/launcher_hotkey.h"
#include "platform/sim/sim_desktop.h"

namespace {

using orlune::input::LauncherHotKey;

// The shortcut read when the store holds only the registered defaults and no saved value.
void BM_LauncherHotKeyCurrent_Registered(benchmark::State& state) {
  orlune::platform::sim::SimDesktop desktop;
  desktop.install();
  orlune::settings::registerCmdTabDefaults();
  for (auto _ : state) benchmark::DoNotOptimize(LauncherHotKey::current());
}
BENCHMARK(BM_LauncherHotKeyCurrent_Registered);

void BM_LauncherHotKeyCurrent_Stored(benchmark::State& state) {
  orlune::platform::sim::SimDesktop desktop;
  desktop.install();
  orlune::settings::registerCmdTabDefaults();
  // A store as full as a long-used one.
  for (int i = 0; i < 200; ++i) desktop.defaults.set("someKey" + std::to_string(i), i);
  // With a shortcut saved among 200 unrelated keys, current() finds a stored value in a crowded
  // store instead of the registered one.
  LauncherHotKey{40, 0x180000}.save();
  for (auto _ : state) benchmark::DoNotOptimize(LauncherHotKey::current());
}
BENCHMARK(BM_LauncherHotKeyCurrent_Stored);

// The switcher switch read the same way, from the registered defaults alone.
void BM_SwitcherEnabled(benchmark::State& state) {
  orlune::platform::sim::SimDesktop desktop;
  desktop.install();
  orlune::settings::registerCmdTabDefaults();
  for (auto _ : state) benchmark::DoNotOptimize(orlune::settings::switcherEnabled());
}
BENCHMARK(BM_SwitcherEnabled);

}  // namespace
