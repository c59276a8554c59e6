// A file search in the launcher answered from a file-name index of 100,000 files, from
// the query to the rows laid out: the names read through plocate, narrowed, merged and
// shown.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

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

// Files in folders of 500, of which 40 match the queries and one in 500 carries marked
// letters, and their index; made once for every run of the benchmark.
struct FileIndex {
  testing::TempFolder root;
  std::string db = (root / "files.db").string();
  bool built = false;

  explicit FileIndex(int count) {
    std::string updatedb;
    for (const char* p : {"/usr/sbin/updatedb", "/usr/bin/updatedb"})
      if (::access(p, X_OK) == 0) updatedb = p;
    if (updatedb.empty()) return;
    const int folders = count / 500, every = count / 40;
    for (int i = 0; i < count; ++i) {
      auto folder = root.path() / ("folder" + std::to_string(i % folders));
      if (i < folders) std::filesystem::create_directory(folder);
      std::string name = i % every == 0 ? "Quarterly Report " + std::to_string(i) + ".pdf"
                         : i % 500 == 1 ? "Résumé " + std::to_string(i) + ".txt"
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
  static FileIndex& of(int count) {
    static std::map<int, std::unique_ptr<FileIndex>> made;
    auto& index = made[count];
    if (!index) index = std::make_unique<FileIndex>(count);
    return *index;
  }
};

struct IndexSetup : bench::LauncherSetup {
  platform::linux_desktop::LinuxProcesses processes;
  std::unique_ptr<platform::linux_desktop::IndexedFileSearch> search;
  std::unique_ptr<launcher::ui::LauncherView> view;
  FileIndexTools tools;
  FileIndex* index = nullptr;
  bool ready = false;

  explicit IndexSetup(int count) : LauncherSetup((bench::ensureApplication(), 100), 0) {
    index = &FileIndex::of(count);
    tools = FileIndexTools::find();
    if (tools.nameIndex.find("plocate") == std::string::npos || !index->built) return;
    tools.nameIndexOptions = {"-d", index->db};
    tools.nameIndexState = FileIndexTools::NameIndex::ready;
    tools.contentIndex.clear();
    tools.home = index->root.path().string();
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

  // The index program alone, as a person runs it: plocate -i QUERY, read to its end.
  std::size_t plocate(const std::string& query) {
    auto p = processes.makeProcess({tools.nameIndex,
                                    {"-d", index->db, "-i", query},
                                    platform::ProcessOutput::pipe,
                                    platform::ProcessOutput::discard});
    if (!p->launch()) return 0;
    auto out = p->readStandardOutputToEnd();
    p->waitUntilExit();
    return static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n'));
  }
};

double childCpuMilliseconds() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The launcher's search against plocate -i for the same query, in turns; the iteration
// time is the launcher's.
void BM_FileSearchFromIndexToRowsLaidOut(benchmark::State& state) {
  IndexSetup setup(static_cast<int>(state.range(0)));
  if (!setup.ready) {
    state.SkipWithError("plocate and its updatedb are not installed");
    return;
  }
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  // Two queries in turn, so each search is a new one.
  const std::string queries[] = {"report", "quarterly"};
  // The first search reads what the later ones keep.
  auto t0 = Clock::now();
  setup.searchFor("zzz-warm-up");
  const double first = ms(Clock::now() - t0);
  std::vector<double> ours, theirs;
  std::size_t k = 0;
  double indexCpu = 0;
  for (auto _ : state) {
    const std::string& q = queries[k++ % 2];
    const double cpu = childCpuMilliseconds();
    auto start = Clock::now();
    setup.searchFor(q);
    const double took = ms(Clock::now() - start);
    indexCpu += childCpuMilliseconds() - cpu;
    state.SetIterationTime(took / 1e3);
    ours.push_back(took);
    if (setup.view->resultList()->rowCount() != 40) state.SkipWithError("wrong number of rows");
    start = Clock::now();
    if (setup.plocate(q) != 40) state.SkipWithError("plocate found another number of names");
    theirs.push_back(ms(Clock::now() - start));
  }
  const double a = median(ours), b = median(theirs);
  state.counters["orlune_ms"] = a;
  state.counters["plocate_ms"] = b;
  state.counters["ratio"] = b > 0 ? a / b : 0;
  state.counters["first_ms"] = first;
  // The index program's own processor time, which a busy machine does not stretch.
  state.counters["index_cpu_ms"] = indexCpu / static_cast<double>(ours.size());
}
BENCHMARK(BM_FileSearchFromIndexToRowsLaidOut)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
