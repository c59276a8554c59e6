// Temporaries that interrupted atomic writes leave behind, and their removal when a
// store starts.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <fstream>

#include "platform/atomic_file.h"
#include "platform/linux/file_defaults.h"
#include "support/temp_folder.h"

using namespace orlune::platform;
using orlune::testing::namesIn;
using orlune::testing::TempFolder;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> temporariesIn(const fs::path& folder, const std::string& file) {
  auto names = namesIn(folder);
  std::erase_if(names, [&](const std::string& n) { return !n.starts_with("." + file + ".tmp-"); });
  return names;
}

void touch(const fs::path& path, const std::string& contents = "partial") {
  std::ofstream(path, std::ios::binary) << contents;
}

}  // namespace

TEST(LeftoverTemporaries, OnlyThisFilesOwnRegularTemporariesInItsFolderGo) {
  TempFolder tmp;
  auto file = tmp / "store.json";
  touch(file, "kept");
  touch(tmp / ".store.json.tmp-Ab12Cd");  // left by a killed write
  touch(tmp / ".store.json.tmp-x9Y8z7");  // and another
  // Not temporaries of this file's writes:
  const std::vector<std::string> others = {
      ".store.json.tmp-Ab12C",
      ".store.json.tmp-Ab12Cde",
      ".store.json.tmp-Ab_2Cd",
      ".other.json.tmp-Ab12Cd",
      "store.json.tmp-Ab12Cd",
      ".store.json.tmp-",
      "store.json.unreadable-20260101T000000Z",
  };
  for (const auto& name : others) touch(tmp / name);
  // Right names, wrong kinds: a link (to a file that must survive), a folder, a FIFO.
  fs::create_directory(tmp / "elsewhere");
  touch(tmp / "elsewhere/target", "precious");
  fs::create_symlink(tmp / "elsewhere/target", tmp / ".store.json.tmp-Link01");
  fs::create_symlink(tmp / "elsewhere/missing", tmp / ".store.json.tmp-Dang01");
  fs::create_directory(tmp / ".store.json.tmp-Dir001");
  ASSERT_EQ(::mkfifo((tmp / ".store.json.tmp-Fifo01").c_str(), 0600), 0);
  // The same name one folder down is another folder's business.
  fs::create_directory(tmp / "sub");
  touch(tmp / "sub/.store.json.tmp-Ab12Cd");

  EXPECT_EQ(removeLeftoverTemporaries(file), 2u);

  auto expected = others;
  for (const char* name :
       {"store.json", "elsewhere", "sub", ".store.json.tmp-Link01", ".store.json.tmp-Dang01",
        ".store.json.tmp-Dir001", ".store.json.tmp-Fifo01"}) {
    expected.emplace_back(name);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesIn(tmp.path()), expected);
  EXPECT_EQ(readWholeFile(tmp / "elsewhere/target").contents, "precious");
  EXPECT_TRUE(fs::exists(tmp / "sub/.store.json.tmp-Ab12Cd"));
  EXPECT_EQ(readWholeFile(file).contents, "kept");
  EXPECT_EQ(removeLeftoverTemporaries(file), 0u);
}

TEST(LeftoverTemporaries, AWriteInProgressKeepsItsTemporary) {
  TempFolder tmp;
  auto file = tmp / "store.json";
  auto live = tmp / ".store.json.tmp-Live01";
  touch(live);
  // The lock a write holds; a lock of another open file description conflicts with it
  // as another process's would.
  int fd = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  EXPECT_EQ(removeLeftoverTemporaries(file), 0u);
  EXPECT_TRUE(fs::exists(live));
  ::close(fd);
  EXPECT_EQ(removeLeftoverTemporaries(file), 1u);
  EXPECT_FALSE(fs::exists(live));
}

TEST(LeftoverTemporaries, AMissingFolderIsNothingToDo) {
  TempFolder tmp;
  EXPECT_EQ(removeLeftoverTemporaries(tmp / "absent/store.json"), 0u);
}

// A process killed with SIGKILL in the middle of saving the settings file, then the
// program started again: the restart removes the temporary and reads the file whole.
TEST(LeftoverTemporaries, ARestartAfterAKillDuringASaveLeavesNoTemporary) {
  TempFolder tmp;
  auto file = tmp / "defaults.json";
  const Dictionary first{{"big", std::string(4 << 20, 'a')}};
  const Dictionary second{{"big", std::string(4 << 20, 'b')}};
  ASSERT_TRUE(linux_platform::FileDefaultsPersistence(file).save(first));

  bool killedMidSave = false;
  for (int attempt = 0; attempt < 20 && !killedMidSave; ++attempt) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      linux_platform::FileDefaultsPersistence saver(file);
      for (bool even = true;; even = !even)
        if (!saver.save(even ? second : first)) ::_exit(1);
    }
    // Kill it as soon as one of its saves has its temporary on disk.
    for (int poll = 0; poll < 10000 && temporariesIn(tmp.path(), "defaults.json").empty(); ++poll) {
      timespec pause{0, 500'000};
      ::nanosleep(&pause, nullptr);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself: " << status;
    killedMidSave = !temporariesIn(tmp.path(), "defaults.json").empty();
  }
  ASSERT_TRUE(killedMidSave) << "no kill landed inside a save";

  linux_platform::FileDefaultsPersistence restarted(file);
  Dictionary values = restarted.load();
  EXPECT_EQ(temporariesIn(tmp.path(), "defaults.json"), std::vector<std::string>{});
  EXPECT_FALSE(restarted.setAsidePath());
  EXPECT_TRUE(values == first || values == second) << "the file is one whole save";
}
