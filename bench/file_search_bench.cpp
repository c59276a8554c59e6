// A file search in the launcher answered from a file-name index of 100,000 files, from
// the query to the rows laid out: the names read through plocate, narrowed, merged and
// shown.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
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
#include "support/temp_folder.h"

namespace {

using namespace orlune;
using platform::linux_desktop::FileIndexTools;

// 100,000 files in 500 folders, of which 40 match the queries (and a few carry marked
// letters), and their index; made once for every run of the benchmark.
struct FileIndex {
  testing::TempFolder root;
  std::string db = (root / "files.db").string();
  bool built = false;

  FileIndex() {
    std::string updatedb;
    for (const char* p : {"/usr/sbin/updatedb", "/usr/bin/updatedb"})
      if (::access(p, X_OK) == 0) updatedb = p;
    if (updatedb.empty()) return;
    for (int i = 0; i < 100000; ++i) {
      auto folder = root.path() / ("folder" + std::to_string(i % 500));
      if (i < 500) std::filesystem::create_directory(folder);
      std::string name = i % 2500 == 0   ? "Quarterly Report " + std::to_string(i) + ".pdf"
                         : i % 5000 == 1 ? "Résumé " + std::to_string(i) + ".txt"
                                         : "notes-" + std::to_string(i) + ".txt";
      std::ofstream(folder / name);
    }
    platform::linux_desktop::LinuxProcesses processes;
    auto p = processes.makeProcess(
        {updatedb,
         {"-U", root.path().string(), "-o", db, "-l", "0", "-e", "", "-n", ""},
         platform::ProcessOutput::discard,
         platform::ProcessOutput::discard});
    built = p->launch() && p->waitUntilExit().status == 0;
  }
};

struct IndexSetup : bench::LauncherSetup {
  platform::linux_desktop::LinuxProcesses processes;
  std::unique_ptr<platform::linux_desktop::IndexedFileSearch> search;
  std::unique_ptr<launcher::ui::LauncherView> view;
  bool ready = false;

  IndexSetup() : LauncherSetup((bench::ensureApplication(), 100), 0) {
    static FileIndex index;
    FileIndexTools tools = FileIndexTools::find();
    if (tools.nameIndex.find("plocate") == std::string::npos || !index.built) return;
    tools.nameIndexOptions = {"-d", index.db};
    tools.nameIndexState = FileIndexTools::NameIndex::ready;
    tools.contentIndex.clear();
    tools.home = index.root.path().string();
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

double childCpuMilliseconds() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void BM_FileSearchFromIndexToRowsLaidOut(benchmark::State& state) {
  IndexSetup setup;
  if (!setup.ready) {
    state.SkipWithError("plocate and its updatedb are not installed");
    return;
  }
  // Two queries in turn, so each search is a new one.
  const std::string queries[] = {"report", "quarterly"};
  std::size_t k = 0;
  const double before = childCpuMilliseconds();
  for (auto _ : state) {
    setup.searchFor(queries[k++ % 2]);
    if (setup.view->resultList()->rowCount() != 40) state.SkipWithError("wrong number of rows");
  }
  // The index program's own processor time, which a busy machine does not stretch.
  state.counters["index_cpu_ms"] = benchmark::Counter(
      childCpuMilliseconds() - before, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FileSearchFromIndexToRowsLaidOut)->Unit(benchmark::kMillisecond);

}  // namespace
