/*
 * Tests FileSearchProvider's static query helpers, its output parsing, and whole searches run
 * against a simulated file index and process table. A search normalises the query and builds up to
 * three tool runs: a name match, a metadata predicate and a content query. It runs them one after
 * another as child processes and merges their paths in run order without duplicates, up to a
 * limit, then calls one completion. A newer search, cancel, or the provider's destruction stops
 * the process that is running and suppresses the stale completion. The last test swaps in a file
 * system that records listings, to check that priming reads the cloud drive folder on the dispatch
 * queue.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "launcher/file_search_provider.h"
#include "platform/file_system.h"
#include "platform/services.h"
#include "support/sim_fixture.h"

namespace orlune::launcher {
namespace {

using Runs = std::vector<std::vector<std::string>>;

std::vector<std::string> paths(const std::vector<FileSearchResult>& results) {
  std::vector<std::string> out;
  for (const auto& r : results) out.push_back(r.path);
  return out;
}

TEST(FileSearchQuery, NormalisesWhiteSpaceAndOnePairOfQuotes) {
  struct Case {
    const char* query;
    const char* normalized;
  };
  // Whitespace is trimmed, then one pair of matching quotes is removed. A lone quote or a
  // mismatched pair stays, and doubled quotes lose only their outer pair.
  for (const Case& c : std::vector<Case>{{"  report \n", "report"},
                                         {"\" quarterly report \"", "quarterly report"},
                                         {"'notes'", "notes"},
                                         {"\"\"", ""},
                                         {"''", ""},
                                         {"\"", "\""},
                                         {"\"notes'", "\"notes'"},
                                         {"\"\"x\"\"", "\"x\""},
                                         {" \t ", ""}})
    EXPECT_EQ(FileSearchProvider::normalizedQuery(c.query), c.normalized) << c.query;
}

TEST(FileSearchQuery, EscapesOnlyThePredicateRun) {
  // Only the predicate run escapes the query; the name run and the content run pass it through
  // unchanged.
  EXPECT_EQ(FileSearchProvider::toolRuns("a\\b'c*d"),
            (Runs{{"-name", "a\\b'c*d"},
                  {"kMDItemFSName == '*a\\\\b\\'c\\*d*'cd || kMDItemDisplayName == "
                   "'*a\\\\b\\'c\\*d*'cd"},
                  {"a\\b'c*d"}}));
  // Backslashes first, so an escaped quote keeps its one backslash.
  EXPECT_EQ(FileSearchProvider::metadataWildcardLiteral("\\'"), "'*\\\\\\'*'");
  // Even without special characters the literal is wrapped in quotes and wildcards.
  EXPECT_EQ(FileSearchProvider::metadataWildcardLiteral("plain"), "'*plain*'");
}

TEST(FileSearchQuery, AQueryLikeAnOptionIsNeverPassedWhereItWouldBeOne) {
  auto runs = FileSearchProvider::toolRuns("-live");
  // Two runs only. The content run, where a query starting with a dash would stand alone as an
  // argument, is left out. After -name the query is that option's value, so it is kept there.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], (std::vector<std::string>{"-name", "-live"}));
  EXPECT_EQ(runs[1].size(), 1u);
  EXPECT_TRUE(runs[1][0].starts_with("kMDItemFSName == "));
}

TEST(FileSearchOutput, ReadsOnePathPerLineAndDropsOnlyUndecodableLines) {
  // Blank lines are dropped as well, and a last line without a newline still counts.
  EXPECT_EQ(FileSearchProvider::outputPaths("/a\n\n/b\n/c"),
            (std::vector<std::string>{"/a", "/b", "/c"}));
  // Invalid UTF-8 drops that line alone, while a valid multibyte line is kept.
  EXPECT_EQ(FileSearchProvider::outputPaths("/good\n/bad\xff\xfe\n/caf\xc3\xa9\n"),
            (std::vector<std::string>{"/good", "/caf\xc3\xa9"}));
  EXPECT_TRUE(FileSearchProvider::outputPaths("").empty());
}

class FileSearchProviderTest : public testing::SimDesktopTest {
 protected:
  // Clears the index so each test sees only the files it adds itself.
  FileSearchProviderTest() { desktop.fileIndex.clear(); }

  // Runs a search to its end; absent when the completion was never called.
  std::optional<std::vector<FileSearchResult>> searchToEnd(const std::string& query,
                                                           std::size_t limit = 40) {
    std::optional<std::vector<FileSearchResult>> delivered;
    // Nothing runs until the dispatch queue is drained, and the completion may never be called at
    // all.
    provider.search(query, limit, [&](std::vector<FileSearchResult> r) { delivered = std::move(r); });
    desktop.dispatch.runUntilIdle();
    return delivered;
  }
  // Arguments of each start of the tool, in start order.
  Runs toolRuns() const { return desktop.processes.argumentsOf(FileSearchProvider::toolPath); }

  FileSearchProvider provider;
};

TEST_F(FileSearchProviderTest, MergesTheThreeRunsInOrderWithoutDuplicates) {
  desktop.fileIndex.add("/Users/me/notes.txt", "");
  desktop.fileIndex.add("/Users/me/plan.md", "the notes of monday");
  desktop.fileIndex.add("/Users/me/Notes Archive", "");
  // The outer quotes are removed first, so the runs are those of plain notes.
  auto results = searchToEnd("'notes'");
  ASSERT_TRUE(results);
  // The name run found two; the content run adds the third after them.
  EXPECT_EQ(paths(*results), (std::vector<std::string>{"/Users/me/notes.txt",
                                                       "/Users/me/Notes Archive",
                                                       "/Users/me/plan.md"}));
  EXPECT_EQ(toolRuns(), FileSearchProvider::toolRuns("notes"));
  // name() is the last path component and parentPath() everything before it.
  EXPECT_EQ(results->front().name(), "notes.txt");
  EXPECT_EQ(results->front().parentPath(), "/Users/me");
}

TEST_F(FileSearchProviderTest, StopsAtTheLimit) {
  // Forty-five matches against a limit of forty; they are kept in the order they were added.
  for (int i = 0; i < 45; ++i) desktop.fileIndex.add("/f/report" + std::to_string(i), "");
  auto results = searchToEnd("report");
  ASSERT_TRUE(results);
  ASSERT_EQ(results->size(), 40u);
  EXPECT_EQ(results->back().path, "/f/report39");
  // The limit bounds the merge, not the runs.
  EXPECT_EQ(toolRuns().size(), 3u);
}

TEST_F(FileSearchProviderTest, AnEmptyQueryDeliversAtOnceAndStartsNothing) {
  bool called = false;
  // Quotes with nothing inside normalise to empty, so the completion runs synchronously with no
  // rows.
  provider.search(" \"\" ", 40, [&](std::vector<FileSearchResult> r) {
    called = true;
    EXPECT_TRUE(r.empty());
  });
  EXPECT_TRUE(called);
  desktop.dispatch.runUntilIdle();
  EXPECT_TRUE(toolRuns().empty());
}

TEST_F(FileSearchProviderTest, AToolThatCannotStartGivesNoPathsAndTheSearchStillEnds) {
  desktop.fileIndex.add("/x/report", "");
  // A tool that fails to start counts as giving no paths, and the completion is still called.
  desktop.processes.setFailsToStart(FileSearchProvider::toolPath, true);
  auto results = searchToEnd("report");
  ASSERT_TRUE(results);
  EXPECT_TRUE(results->empty());
}

TEST_F(FileSearchProviderTest, ANewerSearchStopsTheRunningOneAndOnlyItsResultsArrive) {
  desktop.fileIndex.add("/x/alpha", "");
  desktop.fileIndex.add("/x/beta", "");
  std::vector<std::string> delivered;
  int calls = 0;
  auto record = [&](std::vector<FileSearchResult> r) {
    ++calls;
    delivered = paths(r);
  };
  int started = 0;
  // Called once for each process while it runs, so a count tells which run is under way.
  desktop.processes.whileRunning = [&](platform::sim::SimChildProcess&) {
    // While the first search's first run is running, the user types on.
    if (++started == 1) provider.search("bet", 40, record);
    if (started == 2) provider.search("beta", 40, record);
  };
  provider.search("alpha", 40, record);
  desktop.dispatch.runUntilIdle();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(delivered, (std::vector<std::string>{"/x/beta"}));
  // Each stale search lost its running process; later runs of theirs never started.
  EXPECT_EQ(desktop.processes.terminations, 2);
  // The two stale searches started one run each before being stopped, and beta ran all three: two
  // plus three.
  EXPECT_EQ(toolRuns().size(), 2u + 3u);
}

TEST_F(FileSearchProviderTest, ACancelledSearchNeverCompletesAndCollectedRunsAreNotSignalled) {
  desktop.fileIndex.add("/x/alpha", "");
  int runs = 0;
  desktop.processes.whileRunning = [&](platform::sim::SimChildProcess&) {
    // The first run has ended and been collected by the time the second runs.
    if (++runs == 2) provider.cancel();
  };
  bool called = false;
  provider.search("alpha", 40, [&](std::vector<FileSearchResult>) { called = true; });
  desktop.dispatch.runUntilIdle();
  EXPECT_FALSE(called);
  EXPECT_EQ(desktop.processes.terminations, 1);
  EXPECT_EQ(toolRuns().size(), 2u);
}

TEST_F(FileSearchProviderTest, TheProviderGoneMeansNothingRunsAndNothingArrives) {
  bool called = false;
  {
    // Destroyed before the dispatch queue runs, so the deferred start never happens.
    FileSearchProvider shortLived;
    shortLived.search("alpha", 40, [&](std::vector<FileSearchResult>) { called = true; });
  }
  desktop.dispatch.runUntilIdle();
  EXPECT_FALSE(called);
  EXPECT_TRUE(toolRuns().empty());
}

// The simulated file system, noting every folder listed.
class ListingFileSystem final : public platform::FileSystem {
 public:
  explicit ListingFileSystem(platform::FileSystem& inner) : inner_(inner) {}
  std::optional<std::vector<platform::FolderEntry>> contentsOfFolder(
      const std::string& path, bool withDirectoryFlag) const override {
    listed.push_back(path);
    return inner_.contentsOfFolder(path, withDirectoryFlag);
  }
  std::optional<platform::Bundle> bundle(const std::string& path) const override {
    return inner_.bundle(path);
  }
  std::string homeDirectory() const override { return inner_.homeDirectory(); }
  std::string resolvingSymlinks(const std::string& path) const override {
    return inner_.resolvingSymlinks(path);
  }
  mutable std::vector<std::string> listed;

 private:
  platform::FileSystem& inner_;
};

TEST_F(FileSearchProviderTest, PrimingListsTheCloudDriveFolderInTheBackground) {
  const std::string cloudDrive = std::string(platform::sim::SimFileSystem::defaultHome) +
                                 "/Library/Mobile Documents/com~apple~CloudDocs";
  desktop.files.addFolder(cloudDrive);
  ListingFileSystem files(desktop.files);
  // Copies the desktop's services and points only the file system at the recorder.
  auto services = desktop.services();
  services.fileSystem = &files;
  platform::install(services);
  FileSearchProvider::primeICloudDriveAccess();
  // Right after the call nothing has been listed; the listing waits on the dispatch queue.
  EXPECT_TRUE(files.listed.empty()) << "not while the caller waits";
  desktop.dispatch.runUntilIdle();
  EXPECT_EQ(files.listed, std::vector<std::string>{cloudDrive});
  // Puts the desktop's own services back, so the recorder on the stack is no longer referenced
  // once this test returns.
  desktop.install();
}

}  // namespace
}  // namespace orlune::launcher
