// A scan of the installed applications, as before every show of the launcher: 500
// bundles with their Info.plist files, spread over 6 roots and one level of
// sub-folders, read from real folders.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "launcher/app_catalog.h"
#include "platform/linux/linux_file_system.h"
#include "platform/services.h"
#include "support/temp_folder.h"

namespace {

using orlune::launcher::AppCatalog;

void writeBundle(const std::filesystem::path& bundle, int i) {
  std::filesystem::create_directories(bundle / "Contents");
  std::ofstream(bundle / "Contents" / "Info.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      << "<key>CFBundleIdentifier</key><string>com.example.app" << i << "</string>"
      << "<key>CFBundleName</key><string>Application " << i << "</string>"
      << "<key>CFBundleShortVersionString</key><string>1." << i << "</string>"
      << "<key>CFBundleDocumentTypes</key><array><dict><key>CFBundleTypeName</key>"
      << "<string>Document</string></dict></array>"
      << "</dict></plist>\n";
}

void BM_AppCatalogScan(benchmark::State& state) {
  orlune::testing::TempFolder folder;
  orlune::platform::linux_desktop::LinuxFileSystem files;
  orlune::platform::Services services;
  services.fileSystem = &files;
  auto previous = orlune::platform::services();
  orlune::platform::install(services);

  std::vector<std::string> roots;
  for (int r = 0; r < 6; ++r) roots.push_back((folder / ("root" + std::to_string(r))).string());
  for (int i = 0; i < 500; ++i) {
    std::filesystem::path root = roots[static_cast<std::size_t>(i % 6)];
    // A fifth of them in a sub-folder, as utilities are.
    if (i % 5 == 0) root /= "Utilities";
    writeBundle(root / ("App" + std::to_string(i) + ".app"), i);
  }

  AppCatalog catalog(roots);
  for (auto _ : state) {
    catalog.reload();
    benchmark::DoNotOptimize(catalog.apps().size());
  }
  state.counters["apps"] = static_cast<double>(catalog.apps().size());
  orlune::platform::install(previous);
}
BENCHMARK(BM_AppCatalogScan)->Unit(benchmark::kMillisecond);

}  // namespace
