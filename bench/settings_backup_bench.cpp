// Export and import of the settings backup: the whole file is built, then read,
// parsed and converted, as the Settings window's two buttons do.
#include <benchmark/benchmark.h>

#include <random>

#include "app/defaults.h"
#include "platform/sim/sim_desktop.h"
#include "settings/settings_backup.h"
#include "snippets/image_types.h"

namespace {

using namespace orlune::snippets;
namespace backup = orlune::settings::SettingsBackup;

std::vector<TextSnippet> library(int count, std::size_t imageBytes) {
  std::mt19937 random(11);
  std::vector<TextSnippet> out;
  for (int i = 0; i < count; ++i) {
    SnippetContent content{SnippetContentBlock::text("Snippet " + std::to_string(i) +
                                                     ": a line of text\twith \"quotes\".\n")};
    // With imageBytes zero each snippet stays text only; otherwise it gets one image block of
    // exactly imageBytes random bytes, for example 1,048,576 in the second benchmark.
    if (imageBytes) {
      orlune::platform::Data bytes(imageBytes);
      for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
      // A PNG signature, so the type check keeps the image.
      const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
      // The signature overwrites the first eight random bytes, so imageBytes must be at least
      // eight.
      std::copy(std::begin(signature), std::end(signature), bytes.begin());
      content.push_back(SnippetContentBlock::image({std::move(bytes), "public.png", "p.png"}));
    }
    // Ids are random on every call while the seed keeps image bytes fixed; titles, shortcuts and
    // both times differ by the index.
    out.emplace_back(orlune::platform::Uuid::random(), "Title " + std::to_string(i),
                     "s" + std::to_string(i), std::move(content), 700000000.0 + i, 700000000.0 + i);
  }
  return out;
}

// One iteration is the whole round trip: the library exported to text, the text parsed, each table
// turned back into a snippet, and the parsed defaults applied to the installed store.
void exportAndImport(benchmark::State& state, int count, std::size_t imageBytes) {
  orlune::platform::sim::SimDesktop desktop;
  desktop.install();
  orlune::settings::registerCmdTabDefaults();
  auto snippets = library(count, imageBytes);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = backup::toml(snippets);
    auto parsed = backup::parse(text);
    std::vector<TextSnippet> read;
    for (const auto& table : parsed.snippets) read.push_back(backup::snippet(table));
    backup::apply(parsed.defaults);
    // Every iteration exports the same library, so the size kept from the last one reports the
    // file for all of them.
    bytes = text.size();
    // Keeps the converted snippets alive so the conversion loop is not dropped as unused.
    benchmark::DoNotOptimize(read);
  }
  state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_BackupExportImport1000TextSnippets(benchmark::State& state) {
  exportAndImport(state, 1000, 0);
}
BENCHMARK(BM_BackupExportImport1000TextSnippets)->Unit(benchmark::kMillisecond);

void BM_BackupExportImport100SnippetsWith1MBImage(benchmark::State& state) {
  exportAndImport(state, 100, 1024 * 1024);
}
BENCHMARK(BM_BackupExportImport100SnippetsWith1MBImage)->Unit(benchmark::kMillisecond);

}  // namespace
