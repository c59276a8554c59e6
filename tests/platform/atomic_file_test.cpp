/*
 * Tests the atomic file helpers against a fresh temporary folder. Each write must replace the
 * whole file, leave it readable and writable by its owner only, and leave no temporary beside it.
 * A read must go to the end of files that report no size, and must tell a missing file from one it
 * cannot read. A failed write must name the step that failed and keep the previous contents.
 * setAside must move a file to a new name of its own each time.
 */
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>

#include "support/temp_folder.h"

using namespace orlune::platform;
using orlune::testing::namesIn;
using orlune::testing::TempFolder;

namespace {

// Fails the test without stopping it when the read is not ok, and still returns the contents so
// the caller's comparison can show what came back.
std::string contentsOf(const std::filesystem::path& p) {
  auto r = readWholeFile(p);
  EXPECT_EQ(r.status, ReadStatus::ok) << p;
  return r.contents;
}

}  // namespace

TEST(AtomicFile, WritesAndReplacesWholeFilesPrivately) {
  TempFolder tmp;
  auto file = tmp / "store.json";
  ASSERT_TRUE(writeFileAtomically(file, "first").ok());
  // A long write over a short file, then an empty one over the long file: each must replace the
  // contents whole, with no leftover tail.
  ASSERT_TRUE(writeFileAtomically(file, std::string(200000, 'x')).ok());
  EXPECT_EQ(contentsOf(file), std::string(200000, 'x'));
  ASSERT_TRUE(writeFileAtomically(file, "").ok());
  EXPECT_EQ(contentsOf(file), "");
  // 0600 means only the owner may read or write the result.
  EXPECT_EQ(orlune::testing::fileMode(file), 0600u);
  // The destination is the only name left, so no temporary outlived a successful write.
  EXPECT_EQ(namesIn(tmp.path()), std::vector<std::string>{"store.json"});
}

// Files of the system report no size; the read must go on to the end all the same.
TEST(AtomicFile, ReadsFilesThatReportNoSizeToTheirEnd) {
  const std::filesystem::path file = "/proc/self/cmdline";
  std::ifstream in(file, std::ios::binary);
  const std::string expected{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(expected.empty());
  // The size reported here is zero although the contents are not empty, so a read that trusted the
  // size would return nothing.
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
  EXPECT_EQ(contentsOf(file), expected);
}

TEST(AtomicFile, ReadTellsAbsentFromUnreadable) {
  TempFolder tmp;
  EXPECT_EQ(readWholeFile(tmp / "missing").status, ReadStatus::absent);
  auto folder = tmp / "folder";
  std::filesystem::create_directory(folder);
  // The name exists but is a folder, so the result is failed and not absent.
  EXPECT_EQ(readWholeFile(folder).status, ReadStatus::failed);
}

TEST(AtomicFile, FailedStepsLeaveTheDestinationAndNoTemporary) {
  TempFolder tmp;
  auto missingFolder = writeFileAtomically(tmp / "nowhere/file", "x");
  // The parent folder does not exist, so the first step, making the temporary beside the
  // destination, already fails.
  EXPECT_EQ(missingFolder.failedStep, "create temporary");
  EXPECT_NE(missingFolder.description().find("create temporary"), std::string::npos);

  // A folder in the way of the rename.
  auto blocked = tmp / "blocked";
  std::filesystem::create_directories(blocked / "inside");
  // Renaming a file over a folder that is not empty fails, so only the last step goes wrong; the
  // check below shows its temporary was removed too.
  auto renameFailure = writeFileAtomically(blocked, "x");
  EXPECT_EQ(renameFailure.failedStep, "rename");
  EXPECT_TRUE(renameFailure.error);
  EXPECT_EQ(namesIn(tmp.path()), std::vector<std::string>{"blocked"});
}

TEST(AtomicFile, AFailedWriteKeepsThePreviousContents) {
  TempFolder tmp;
  auto file = tmp / "store.json";
  ASSERT_TRUE(writeFileAtomically(file, "previous").ok());

  // A file size limit makes the write itself fail part way.
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // A 16-byte soft limit lets the 4096-byte write start but not finish.
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto outcome = writeFileAtomically(file, std::string(4096, 'y'));
  // The limit and the handler are put back before the checks, so the tests after this one run
  // without them.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(outcome.failedStep, "write");
  EXPECT_EQ(outcome.error, std::errc::file_too_large);
  EXPECT_EQ(contentsOf(file), "previous");
  EXPECT_EQ(namesIn(tmp.path()), std::vector<std::string>{"store.json"});
}

TEST(AtomicFile, SetAsideNeverReplacesAnExistingFile) {
  TempFolder tmp;
  auto file = tmp / "defaults.json";
  std::vector<std::filesystem::path> moved;
  // Three rounds in quick succession usually fall within the same second, so the names must differ
  // by more than the time stamp.
  for (const char* contents : {"one", "two", "three"}) {
    ASSERT_TRUE(writeFileAtomically(file, contents).ok());
    auto r = setAside(file);
    ASSERT_TRUE(r.movedTo) << r.error.message();
    moved.push_back(*r.movedTo);
  }
  EXPECT_FALSE(std::filesystem::exists(file));
  // All three survive, each under its own name (the later ones with -2, -3 within a
  // second, or a later stamp).
  EXPECT_EQ(contentsOf(moved[0]), "one");
  EXPECT_EQ(contentsOf(moved[1]), "two");
  EXPECT_EQ(contentsOf(moved[2]), "three");
  for (const auto& p : moved) {
    EXPECT_EQ(p.parent_path(), tmp.path());
    // rfind with a start of 0 checks that the name begins with this prefix.
    EXPECT_EQ(p.filename().string().rfind("defaults.json.unreadable-", 0), 0u) << p;
  }
  EXPECT_EQ(namesIn(tmp.path()).size(), 3u);
  // Nothing to move: movedTo is empty.
  EXPECT_FALSE(setAside(tmp / "missing").movedTo);
}
