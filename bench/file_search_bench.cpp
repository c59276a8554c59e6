// A file search in the launcher answered from a file-name index of 100,000 files, from
// the query to the rows laid out: both name runs through plocate (the indexed look-up
// and the read of every name outside ASCII), their output narrowed, merged and shown.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <fstream>

#include "bench_fixtures.h"
#include "launcher/ui/launcher_result_list.h"
#include "launcher/ui/launcher_view.h"
#include "platform/linux/indexed_file_search.h"
#include "platform/linux/linux_processes.h"
#include "platform/services.h"
#include "platform/ui/qt_startup.h"
#include "support/temp_folder.h"

namespace {

using namespace orlune;
using platform::linux_desktop::FileIndexTools;

void ensureApplication() {
  if (QApplication::instance()) return;
  platform::qt::prepareOffscreenApplication();
  static int argc = 1;
  static char name[] = "orlune_bench";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
}

struct IndexSetup : bench::LauncherSetup {
  testing::TempFolder root;
  platform::linux_desktop::LinuxProcesses processes;
  std::unique_ptr<platform::linux_desktop::IndexedFileSearch> search;
  std::unique_ptr<launcher::ui::LauncherView> view;
  bool ready = false;

  IndexSetup() : LauncherSetup((ensureApplication(), 100), 0) {
    FileIndexTools tools = FileIndexTools::find();
    const char* updatedb = "/usr/sbin/updatedb";
    if (tools.nameIndex.find("plocate") == std::string::npos || ::access(updatedb, X_OK) != 0)
      return;
    // 100,000 files in 500 folders; 40 of them (and a few with marked letters) match.
    for (int i = 0; i < 100000; ++i) {
      auto folder = root.path() / ("folder" + std::to_string(i % 500));
      if (i < 500) std::filesystem::create_directory(folder);
      std::string name = i % 2500 == 0 ? "Quarterly Report " + std::to_string(i) + ".pdf"
                         : i % 5000 == 1 ? "Résumé " + std::to_string(i) + ".txt"
                                         : "notes-" + std::to_string(i) + ".txt";
      std::ofstream(folder / name);
    }
    auto db = (root / "files.db").string();
    auto p = processes.makeProcess({updatedb,
                                    {"-U", root.path().string(), "-o", db, "-l", "0", "-e", "", "-n", ""},
                                    platform::ProcessOutput::discard,
                                    platform::ProcessOutput::discard});
    if (!p->launch() || p->waitUntilExit().status != 0) return;
    tools.nameIndexOptions = {"-d", db};
    tools.nameIndexState = FileIndexTools::NameIndex::ready;
    tools.contentIndex.clear();
    tools.home = root.path().string();
    search = std::make_unique<platform::linux_desktop::IndexedFileSearch>(processes, tools);
    auto s = platform::services();
    s.processes = search.get();
    platform::install(s);
    view = std::make_unique<launcher::ui::LauncherView>(*engine, [] {}, [] {});
    engine->prepareForShow();
    view->show();
    desktop.dispatch.runUntilIdle();
    ready = true;
  }

  void searchFor(const std::string& query) {
    engine->enterFileSearch(query);
    desktop.dispatch.runUntilIdle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    view->resize(view->width(), view->fittingHeight());
  }
};

void BM_FileSearchFromIndexToRowsLaidOut(benchmark::State& state) {
  IndexSetup setup;
  if (!setup.ready) {
    state.SkipWithError("plocate and its updatedb are not installed");
    return;
  }
  // Two queries in turn, so each search is a new one.
  const std::string queries[] = {"report", "quarterly"};
  std::size_t k = 0;
  for (auto _ : state) {
    setup.searchFor(queries[k++ % 2]);
    if (setup.view->resultList()->rowCount() != 40) state.SkipWithError("wrong number of rows");
  }
}
BENCHMARK(BM_FileSearchFromIndexToRowsLaidOut)->Unit(benchmark::kMillisecond);

}  // namespace
