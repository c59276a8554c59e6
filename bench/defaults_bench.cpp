// One settings write while the store holds a large snippet library: every application
// activation writes the switcher's recents, so this is the cost of each Command-Tab.
#include <benchmark/benchmark.h>

#include <random>

#include "platform/defaults.h"
#include "platform/linux/file_defaults.h"
#include "platform/notifications.h"
#include "platform/sim/sim_dispatch.h"
#include "support/temp_folder.h"

namespace {

using namespace orlune::platform;

Data randomBytes(std::size_t size) {
  std::mt19937_64 random(11);
  Data bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

void BM_SettingsWriteWithLargeLibrary(benchmark::State& state) {
  orlune::testing::TempFolder folder;
  sim::SimDispatch dispatch;
  NotificationCenter center{dispatch};
  UserDefaults defaults(
      center, std::make_unique<linux_platform::FileDefaultsPersistence>(folder / "defaults.json"));
  const auto megabytes = static_cast<std::size_t>(state.range(0));
  defaults.set("snippets", randomBytes(megabytes * 1000 * 1000));
  const Value recents = stringArrayValue(
      {"Atlas", "Quill", "Ledger", "Harbor", "Beacon", "Compass", "Drift", "Ember"});
  for (auto _ : state) defaults.set("switcherRecentApplications", recents);
  state.counters["MB"] = static_cast<double>(megabytes);
}
BENCHMARK(BM_SettingsWriteWithLargeLibrary)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);

// What the save queue does after a burst of writes that changed the library: encode the
// store and write the library's file and the settings file.
void BM_SettingsFileSave(benchmark::State& state) {
  orlune::testing::TempFolder folder;
  linux_platform::FileDefaultsPersistence file(folder / "defaults.json");
  // Two values in turn: each save meets another library than the one it last wrote.
  const Value libraries[] = {randomBytes(10 * 1000 * 1000), randomBytes(10 * 1000 * 1000)};
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    file.save({{"snippets", libraries[flip]}, {"switcherEnabled", flip}});
  }
}
BENCHMARK(BM_SettingsFileSave)->Unit(benchmark::kMillisecond);

// Reading the settings file at start, with a 10 MB library in it.
void BM_SettingsFileLoad(benchmark::State& state) {
  orlune::testing::TempFolder folder;
  linux_platform::FileDefaultsPersistence file(folder / "defaults.json");
  file.save({{"snippets", randomBytes(10 * 1000 * 1000)}, {"switcherEnabled", true}});
  for (auto _ : state) benchmark::DoNotOptimize(file.load().size());
}
BENCHMARK(BM_SettingsFileLoad)->Unit(benchmark::kMillisecond);

}  // namespace
