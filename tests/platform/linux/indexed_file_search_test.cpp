#include "platform/linux/indexed_file_search.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "launcher/file_search_provider.h"
#include "platform/linux/linux_processes.h"
#include "platform/services.h"
#include "support/sim_fixture.h"
#include "support/temp_folder.h"

namespace orlune::platform::linux_desktop {
namespace {

using namespace std::string_literals;
using Kind = SearchRun::Kind;
using Strings = std::vector<std::string>;

TEST(IndexedFileSearchRuns, EachRunOfTheLauncherIsUnderstoodWithItsQuery) {
  for (std::string q : {"report", "a\\b'c*d", "*'cd || x", "-live", "Résumé"}) {
    auto runs = launcher::FileSearchProvider::toolRuns(q);
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(searchRunOf(runs[0]), (SearchRun{Kind::byName, q})) << q;
    EXPECT_EQ(searchRunOf(runs[1]), (SearchRun{Kind::byNamePredicate, q})) << q;
    if (runs.size() > 2) {
      EXPECT_EQ(searchRunOf(runs[2]), (SearchRun{Kind::byContent, q})) << q;
    }
  }
  // Searched for by content, a text that only begins like the predicate stays itself.
  std::string lookalike = "kMDItemFSName == '*x*'cd || kMDItemDisplayName == '*y*'cd";
  EXPECT_EQ(searchRunOf({lookalike}), (SearchRun{Kind::byContent, lookalike}));
  EXPECT_EQ(searchRunOf({}), std::nullopt);
}

TEST(IndexedFileSearchRuns, TheIndexReadsNamesForTheQueryTakenLiterallyOrMarkedLetters) {
  const Strings db{"-d", "/x.db"};
  auto asked = [&](std::initializer_list<const char*> tail) {
    Strings args{"-b", "-0", "-d", "/x.db", "-i"};
    args.insert(args.end(), tail.begin(), tail.end());
    return args;
  };
  struct Case {
    Kind kind;
    const char* folded;
    bool markedKept;
    std::optional<Strings> arguments;
  } cases[] = {
      // Without the marked names at hand, one read finds those and the query's.
      {Kind::byName, "report", false, asked({"--regex", "--", "report|[^ -~]"})},
      {Kind::byName, "a.b*c[1]|(x)+?{2}^$\\", false,
       asked({"--regex", "--", "a\\.b\\*c\\[1\\]\\|\\(x\\)\\+\\?\\{2\\}\\^\\$\\\\|[^ -~]"})},
      {Kind::byName, "-rf", false, asked({"--regex", "--", "-rf|[^ -~]"})},
      // Outside ASCII it can only be in a name that is too.
      {Kind::byName, "日本", false, asked({"--regex", "--", "[^ -~]"})},
      // With them kept, the index looks up the plain query by itself, and a query it
      // would take as a pattern literally.
      {Kind::byName, "report", true, asked({"--", "report"})},
      {Kind::byName, "-rf", true, asked({"--", "-rf"})},
      {Kind::byName, "a*b", true, asked({"--regex", "--", "a\\*b"})},
      {Kind::byName, "x]\\y", true, asked({"--regex", "--", "x\\]\\\\y"})},
      {Kind::byName, "日本", true, std::nullopt},
      {Kind::byName, "", false, std::nullopt},
      {Kind::byNamePredicate, "report", false, std::nullopt},
      {Kind::byContent, "report", true, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(nameIndexArguments(c.kind, c.folded, db, c.markedKept), c.arguments) << c.folded;
}

TEST(IndexedFileSearchOutput, MarkedNamesMatchByTheirFoldedBaseName) {
  auto names = MarkedNames::parse("/d/R\xc3\xa9sum\xc3\xa9.txt\0/r\xc3\xa9sum\xc3\xa9/plan\0"
                                  "/d/\xc3\x89T\xc3\x89\0/d/R\xc3\xa9sum\xc3\xa9.txt\0"s);
  ASSERT_EQ(names.size(), 3u);
  std::string out = "/first\0"s;
  appendMarkedMatches(names, "resume", out);
  EXPECT_EQ(out, "/first\0/d/R\xc3\xa9sum\xc3\xa9.txt\0"s);
  out.clear();
  appendMarkedMatches(names, "ete", out);
  EXPECT_EQ(out, "/d/\xc3\x89T\xc3\x89\0"s);
  out.clear();
  appendMarkedMatches(names, "", out);
  EXPECT_EQ(out, "");
}

TEST(IndexedFileSearchOutput, KeepsReadableFilesWhoseBaseNameMatchesHomeFirst) {
  FileIndexTools tools;
  tools.home = "/home/me";
  tools.readable = [](const std::string& p) { return p.find("/locked/") == std::string::npos; };
  std::string output = "/srv/Report.txt\0/home/me/report-old/plan.txt\0/home/me/Résumé Report\0"
                       "/home/me/locked/report\0/home/meow/report\0/home/me/a/REPORT.md\0"
                       "/srv/Report.txt\0"s;
  EXPECT_EQ(namesKept(output, "report", tools),
            (Strings{"/home/me/Résumé Report", "/home/me/a/REPORT.md", "/srv/Report.txt",
                     "/home/meow/report"}));
  EXPECT_EQ(namesKept("/d/R\xc3\xa9sum\xc3\xa9.txt\0/d/resume\0/d/Re\xcc\x81sume\0"s,
                      "resume", tools),
            (Strings{"/d/R\xc3\xa9sum\xc3\xa9.txt", "/d/resume", "/d/Re\xcc\x81sume"}));
}

TEST(IndexedFileSearchOutput, ReadsPathsAndFileUrlsAmongAToolsOtherLines) {
  EXPECT_EQ(contentPaths("Results:\n  \x1b[32mfile:///home/me/Q%20Notes.odt\x1b[0m\n"
                         "  file://localhost/srv/a%25b\n  file://host/remote\n"
                         "/home/me/plain path.txt\r\nElapsed: 0.4 msecs\n\n"),
            (Strings{"/home/me/Q Notes.odt", "/srv/a%b", "/home/me/plain path.txt"}));
}

// A file written by the test, with the given mode.
void write(const std::filesystem::path& path, const std::string& contents = "", unsigned mode = 0644) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << contents;
  ::chmod(path.c_str(), mode);
}

// Runs a program to its end; its exit status.
int run(const std::string& program, const Strings& arguments) {
  static LinuxProcesses processes;
  auto p = processes.makeProcess({program, arguments, ProcessOutput::discard, ProcessOutput::discard});
  if (!p->launch()) return -1;
  return p->waitUntilExit().status;
}

// For the life of the object the real user is one who may not read what only root may,
// as file searches check the real user's rights. Running as root, root's own rights
// stay in force (the effective user), so the test can still clean up.
class UnprivilegedRealUser {
 public:
  UnprivilegedRealUser() {
    if (::getuid() == 0 && ::setresuid(65534, -1, -1) != 0) ADD_FAILURE() << "setresuid";
  }
  ~UnprivilegedRealUser() {
    if (::geteuid() == 0) (void)::setresuid(0, -1, -1);
  }
};

// The programs asked for, passed on to the real ones.
class RecordingProcesses final : public Processes {
 public:
  explicit RecordingProcesses(Processes& inner) : inner_(inner) {}
  std::shared_ptr<ChildProcess> makeProcess(ProcessRequest request) override {
    {
      std::lock_guard lock(mutex_);
      asked_.push_back(request.arguments);
    }
    return inner_.makeProcess(std::move(request));
  }
  std::vector<Strings> taken() {
    std::lock_guard lock(mutex_);
    return std::exchange(asked_, {});
  }

 private:
  Processes& inner_;
  std::mutex mutex_;
  std::vector<Strings> asked_;
};

// A private file-name index, built over a folder of fixture files, and a stand-in for
// the desktop's content index, behind the launcher's own file search.
class IndexedFileSearchTest : public testing::SimDesktopTest {
 protected:
  void SetUp() override {
    tools = FileIndexTools::find();
    if (tools.nameIndex.find("plocate") == std::string::npos || updatedb.empty())
      GTEST_SKIP() << "plocate is not installed";
    // Everyone may look into the fixture, but for the one locked folder.
    home = root / "home";
    write(home / "Documents/Quarterly Report.pdf");
    write(home / "Documents/report-archive/old.txt");
    write(home / "Documents/Résumé final.txt");
    write(home / "Documents/star*name[1].txt");
    write(home / "locked/Secret Report.txt");
    write(root / "elsewhere/Report Elsewhere.txt");
    write(home / "notes/meeting.txt", "the quarterly figures");
    buildIndex();
    // Locked after indexing, so the index lists what the person may not read.
    ::chmod((home / "locked").c_str(), ::getuid() == 0 ? 0700 : 0);

    write(root / "bin/content-index",
          "#!/bin/sh\n[ \"$1\" = search ] && [ \"$3\" = -- ] || exit 2\n"
          "case \"$4\" in *quart*) ;; *) exit 0 ;; esac\n"
          "echo Results:\necho \"  file://" + (home / "notes").string() + "/meeting.txt\"\n"
          "echo \"  file://" + home.string() + "/Documents/Quarterly%20Report.pdf\"\n",
          0755);
    tools.nameIndexOptions = {"-d", (root / "files.db").string()};
    tools.nameIndexState = FileIndexTools::NameIndex::ready;
    tools.contentIndex = (root / "bin/content-index").string();
    tools.contentTool = FileIndexTools::ContentTool::tracker;
    tools.home = home.string();
    search.emplace(recording, tools);
    auto s = platform::services();
    s.processes = &*search;
    platform::install(s);
  }
  void TearDown() override { ::chmod((home / "locked").c_str(), 0700); }

  void buildIndex() {
    ASSERT_EQ(run(updatedb, {"-U", root.path().string(), "-o", (root / "files.db").string(),
                             "-l", "0", "-e", "", "-n", ""}),
              0);
    ::chmod((root / "files.db").c_str(), 0644);
  }

  std::vector<std::string> searchToEnd(const std::string& query) {
    std::optional<std::vector<launcher::FileSearchResult>> delivered;
    launcher::FileSearchProvider provider;
    {
      UnprivilegedRealUser user;
      provider.search(query, 40, [&](auto r) { delivered = std::move(r); });
      desktop.dispatch.runUntilIdle();
    }
    EXPECT_TRUE(delivered) << query;
    Strings out;
    for (const auto& r : delivered.value_or(std::vector<launcher::FileSearchResult>{}))
      out.push_back(r.path);
    return out;
  }
  std::string in(const std::string& relative) const { return (home / relative).string(); }

  const std::string updatedb = [] {
    for (const char* p : {"/usr/sbin/updatedb", "/usr/bin/updatedb"})
      if (::access(p, X_OK) == 0) return std::string(p);
    return std::string();
  }();
  // The search runs as another user, who must reach the fixture wherever the checkout is.
  testing::TempFolder root{testing::TempFolder::Reach::everyone};
  std::filesystem::path home;
  LinuxProcesses processes;
  RecordingProcesses recording{processes};
  FileIndexTools tools;
  std::optional<IndexedFileSearch> search;
};

TEST_F(IndexedFileSearchTest, FindsByPartOfTheNameWithoutRegardToCaseOrMarks) {
  for (const char* query : {"report", "RÉPORT", "quart"}) {
    auto found = searchToEnd(query);
    EXPECT_NE(std::ranges::find(found, in("Documents/Quarterly Report.pdf")), found.end()) << query;
  }
  EXPECT_EQ(searchToEnd("resume"), Strings{in("Documents/Résumé final.txt")});
  EXPECT_EQ(searchToEnd("*name["), Strings{in("Documents/star*name[1].txt")});
}

TEST_F(IndexedFileSearchTest, NamesWithMarkedLettersAreReadOnceAndAgainWhenTheIndexChanges) {
  auto readsAll = [](const Strings& args) { return std::ranges::count(args, "--regex") > 0; };
  EXPECT_EQ(searchToEnd("resume"), Strings{in("Documents/Résumé final.txt")});
  auto first = recording.taken();
  EXPECT_EQ(std::ranges::count_if(first, readsAll), 1);
  // From memory now: the index is asked only for the query.
  EXPECT_EQ(searchToEnd("RESUMÉ"), Strings{in("Documents/Résumé final.txt")});
  EXPECT_EQ(searchToEnd("report"),
            (Strings{in("Documents/Quarterly Report.pdf"), in("Documents/report-archive"),
                     (root / "elsewhere/Report Elsewhere.txt").string()}));
  for (const auto& args : recording.taken()) EXPECT_FALSE(readsAll(args)) << args.back();

  write(home / "Documents/Crème resume.txt");
  buildIndex();
  EXPECT_EQ(searchToEnd("resume"),
            (Strings{in("Documents/Crème resume.txt"), in("Documents/Résumé final.txt")}));
}

TEST_F(IndexedFileSearchTest, ListsOnlyReadableFilesByBaseNameTheHomeFirst) {
  auto found = searchToEnd("report");
  // The folder's name holds the query, its file's does not; the locked file is left out.
  EXPECT_EQ(found, (Strings{in("Documents/Quarterly Report.pdf"), in("Documents/report-archive"),
                            (root / "elsewhere/Report Elsewhere.txt").string()}));
}

TEST_F(IndexedFileSearchTest, TheContentIndexsPathsComeAfterTheNameRuns) {
  EXPECT_EQ(searchToEnd("quart"),
            (Strings{in("Documents/Quarterly Report.pdf"), in("notes/meeting.txt")}));
}

bool gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidField, name, state;
  // A stopped program waits as a zombie for whoever adopted it: it runs no more.
  return !(stat >> pidField >> name >> state) || state == "Z";
}

TEST_F(IndexedFileSearchTest, StoppingARunStopsEveryProgramItStarted) {
  auto pids = root / "pids";
  write(root / "bin/content-index",
        "#!/bin/sh\nsleep 30 &\necho $$ $! > " + pids.string() + "\nwait\n", 0755);
  auto process = search->makeProcess(
      {launcher::FileSearchProvider::toolPath, {"quart"}, ProcessOutput::pipe, ProcessOutput::discard});
  ASSERT_TRUE(process->launch());
  pid_t shell = 0, sleeper = 0;
  for (int i = 0; i < 100 && !(std::ifstream(pids) >> shell >> sleeper); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_GT(sleeper, 0) << "the stand-in did not start";
  process->terminate();
  bool stopped = false;
  for (int i = 0; i < 100 && !(stopped = gone(shell) && gone(sleeper)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(stopped) << "a program of the stopped run still runs";
  ::kill(sleeper, SIGKILL);
  // With every program gone, the reader is not kept waiting.
  EXPECT_EQ(process->readStandardOutputToEnd(), Data{});
  process->waitUntilExit();
}

}  // namespace
}  // namespace orlune::platform::linux_desktop
