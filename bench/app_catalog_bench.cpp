// A scan of the installed applications, as before every show of the launcher, read from
// real folders: 500 bundles with their Info.plist files, spread over 6 roots and one
// level of sub-folders; and 500 desktop entries in a session's three data folders.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "launcher/app_catalog.h"
#include "platform/bundle_directory.h"
#include "platform/linux/desktop_entries.h"
#include "platform/linux/linux_file_system.h"
#include "platform/services.h"
#include "support/temp_folder.h"

namespace {

using orlune::launcher::AppCatalog;

// Creates the Contents folder first because the stream cannot create missing folders. The unnamed
// ofstream is closed at the end of the statement, so the plist is complete on disk before the scan
// reads it.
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

// The app-catalog scan for bundle folders, run over the real file system through the installed
// services.
void BM_AppCatalogScan(benchmark::State& state) {
  orlune::testing::TempFolder folder;
  orlune::platform::linux_desktop::LinuxFileSystem files;
  orlune::platform::Services services;
  services.fileSystem = &files;
  orlune::platform::BundleDirectory bundles;
  services.applicationDirectory = &bundles;
  auto previous = orlune::platform::services();
  orlune::platform::install(services);

  std::vector<std::string> roots;
  // Six roots named root0 to root5, and every bundle goes under one of them.
  for (int r = 0; r < 6; ++r) roots.push_back((folder / ("root" + std::to_string(r))).string());
  for (int i = 0; i < 500; ++i) {
    // Bundles go round the roots by i % 6, and those with i % 5 == 0 go one level down into
    // Utilities. For example, i = 0 gives root0/Utilities/App0.app, i = 7 gives root1/App7.app and
    // i = 35 gives root5/Utilities/App35.app. Of the 500 bundles, 100 end up in a sub-folder.
    std::filesystem::path root = roots[static_cast<std::size_t>(i % 6)];
    // A fifth of them in a sub-folder, as utilities are.
    if (i % 5 == 0) root /= "Utilities";
    writeBundle(root / ("App" + std::to_string(i) + ".app"), i);
  }

  // The catalog is made once, outside the loop, so each iteration times only reload.
  AppCatalog catalog(roots);
  for (auto _ : state) {
    catalog.reload();
    // Using the size stops the compiler from dropping the reload as unused work.
    benchmark::DoNotOptimize(catalog.apps().size());
  }
  // Reports how many apps the last reload found, so a run can be checked against the 500 written.
  state.counters["apps"] = static_cast<double>(catalog.apps().size());
  orlune::platform::install(previous);
}
BENCHMARK(BM_AppCatalogScan)->Unit(benchmark::kMillisecond);

// Entries as distributions write them: translated names, comments and keywords, some in
// vendor sub-folders, one in ten shadowed by the user's copy, one in twenty not shown.
void writeEntry(const std::filesystem::path& file, int i) {
  // The entry's parent folder, such as vendor, is created before the file is opened.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file);
  out << "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Application " << i << "\n";
  // Eight translated Name and Comment pairs make each file about as long as a packaged entry.
  for (const char* language : {"de", "fr", "es", "it", "ja", "pt_BR", "ru", "zh_CN"})
    out << "Name[" << language << "]=Application " << i << " " << language << "\n"
        << "Comment[" << language << "]=Does thing " << i << "\n";
  out << "Comment=Does thing " << i << "\nExec=true %U\nIcon=application-" << i
      << "\nTerminal=false\nCategories=Utility;\nKeywords=thing;tool;\n"
      << "MimeType=text/plain;image/png;\nStartupNotify=true\n";
  // Entries with i % 20 == 0 (25 of them) are marked NoDisplay.
  if (i % 20 == 0) out << "NoDisplay=true\n";
  out << "\n[Desktop Action new-window]\nName=New Window\nExec=true --new-window\n";
}

void BM_DesktopEntryCatalogScan(benchmark::State& state) {
  orlune::testing::TempFolder folder;
  // The data home and the two data folders all point inside the temporary folder, so the scan
  // reads only the files written here.
  orlune::testing::ScopedEnv dataHome("XDG_DATA_HOME", (folder / "home").string());
  orlune::testing::ScopedEnv dataDirs(
      "XDG_DATA_DIRS", (folder / "local").string() + ":" + (folder / "usr").string());
  orlune::testing::ScopedEnv desktop("XDG_CURRENT_DESKTOP", std::string("XFCE"));
  orlune::platform::linux_desktop::DesktopEntryDirectory entries;
  orlune::platform::Services services;
  services.applicationDirectory = &entries;
  auto previous = orlune::platform::services();
  orlune::platform::install(services);

  for (int i = 0; i < 500; ++i) {
    // Entries with i % 3 == 0 go to local (167 of them) and the other 333 go to usr.
    std::filesystem::path root = folder / (i % 3 == 0 ? "local" : "usr") / "applications";
    // Entries with i % 7 == 0 (72 of them) sit in a vendor sub-folder.
    if (i % 7 == 0) root /= "vendor";
    std::string name = "org.example.App" + std::to_string(i) + ".desktop";
    writeEntry(root / name, i);
    // Every tenth entry also gets a copy in the data home. When the entry also sits in vendor/,
    // the copy is named vendor-<name>, the desktop-file id that a file in a vendor/ sub-folder
    // gets. So each home copy has the same id as the entry it shadows, which is 8 files for i = 0,
    // 70, …, 490.
    if (i % 10 == 0)
      writeEntry(folder / "home" / "applications" / (i % 7 == 0 ? "vendor-" + name : name), i);
  }

  AppCatalog catalog;
  for (auto _ : state) {
    catalog.reload();
    benchmark::DoNotOptimize(catalog.apps().size());
  }
  state.counters["apps"] = static_cast<double>(catalog.apps().size());
  orlune::platform::install(previous);
}
BENCHMARK(BM_DesktopEntryCatalogScan)->Unit(benchmark::kMillisecond);

}  // namespace
