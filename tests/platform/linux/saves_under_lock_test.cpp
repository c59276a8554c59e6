// The settings and the library are saved, and read again, under a lock that every
// program of the user takes: none is written while another holds it, a save that waits
// tries again on the dispatch's clock, and one that waits too long is said.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/atomic_file.h"
#include "platform/failure_notices.h"
#include "platform/linux/file_defaults.h"
#include "platform/notifications.h"
#include "platform/sim/sim_desktop.h"
#include "support/temp_folder.h"

namespace orlune::platform::linux_platform {
namespace {

using orlune::testing::fileMode;

struct ToldNotices final : FailureNotices {
  void tell(FailureKind kind, const std::string& what) override { told.emplace_back(kind, what); }
  std::vector<std::pair<FailureKind, std::string>> told;
};

// The lock as another process's save holds it: on a file description of its own.
class HeldLock {
 public:
  explicit HeldLock(const std::filesystem::path& file)
      : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) ADD_FAILURE() << "could not hold " << file;
  }
  ~HeldLock() { release(); }
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

class SavesUnderLockTest : public ::testing::Test {
 protected:
  SavesUnderLockTest() {
    desktop.install();
    defaults.watchStoredFiles(desktop.fileWatch);
  }
  void advance(double seconds) { desktop.dispatch.advance(seconds); }
  // The first save, as writes pause.
  void letSave() { advance(UserDefaults::saveQuietPeriod + 0.01); }
  std::optional<Dictionary> onDisk() {
    auto read = readWholeFile(file);
    if (read.status == ReadStatus::absent) return std::nullopt;
    return decodeDefaults(read.contents, 0, nullptr);
  }

  orlune::testing::TempFolder folder;
  std::filesystem::path file = folder / "defaults.json";
  std::filesystem::path lockFile = folder / ".lock";
  sim::SimDesktop desktop;
  ToldNotices notices;
  UserDefaults defaults{desktop.notifications,
                        std::make_unique<FileDefaultsPersistence>(file, &desktop.logger, &notices)};
};

TEST_F(SavesUnderLockTest, ASaveWaitsForTheLockOnTheClockAndNeverWritesWithoutIt) {
  HeldLock other(lockFile);
  defaults.set("switcherEnabled", false);
  letSave();
  advance(UserDefaults::lockPatience / 2);
  EXPECT_FALSE(onDisk());
  EXPECT_TRUE(notices.told.empty());

  other.release();
  advance(UserDefaults::lockRetryInterval);
  EXPECT_EQ(onDisk(), (Dictionary{{"switcherEnabled", false}}));
  EXPECT_EQ(fileMode(lockFile), 0600u);
  // Let go at once: another process takes it.
  HeldLock next(lockFile);
}

TEST_F(SavesUnderLockTest, ASaveThatWaitsTooLongIsSaidAndTheNextChangeTriesAgain) {
  HeldLock other(lockFile);
  defaults.set("switcherEnabled", false);
  letSave();
  advance(UserDefaults::lockPatience + 1);
  EXPECT_FALSE(onDisk());
  ASSERT_EQ(notices.told.size(), 1u);
  EXPECT_EQ(notices.told[0].first, FailureKind::settingsNotSaved);
  EXPECT_EQ(notices.told[0].second,
            "settings and snippets could not be saved for 3 seconds: another process holds the "
            "lock file " +
                lockFile.string() + "; they will be saved at the next change");
  // Not tried again until something changes.
  other.release();
  advance(10);
  EXPECT_FALSE(onDisk());

  defaults.set("mouseScrollNavigationEnabled", true);
  letSave();
  EXPECT_EQ(onDisk(),
            (Dictionary{{"mouseScrollNavigationEnabled", true}, {"switcherEnabled", false}}));
}

// Another program's file is read only once its save is over, and merged then.
TEST_F(SavesUnderLockTest, FilesAnotherProgramSavesAreReadOnceItLetsGo) {
  defaults.set("switcherEnabled", true);
  letSave();
  HeldLock other(lockFile);
  ASSERT_TRUE(writeFileAtomically(file, encodeDefaults({{"switcherEnabled", false}})).ok());
  desktop.fileWatch.fileChanged(file);
  advance(UserDefaults::reloadDelay);
  EXPECT_FALSE(defaults.reloadIfChanged());
  EXPECT_TRUE(defaults.boolean("switcherEnabled"));

  other.release();
  advance(UserDefaults::lockRetryInterval);
  EXPECT_FALSE(defaults.boolean("switcherEnabled"));
  EXPECT_TRUE(defaults.reloadIfChanged());
}

// At shut-down nothing turns the clock: the last save waits for the lock itself, for a
// while (lockPatience), and says when it could not have it.
TEST_F(SavesUnderLockTest, TheLastSaveWaitsForTheLock) {
  auto other = std::make_unique<HeldLock>(lockFile);
  defaults.set("switcherEnabled", false);
  // The other program's save ends while this one waits.
  std::thread otherSave([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    other.reset();
  });
  defaults.flush();
  otherSave.join();
  EXPECT_EQ(onDisk(), (Dictionary{{"switcherEnabled", false}}));
  EXPECT_TRUE(notices.told.empty());
}

TEST_F(SavesUnderLockTest, TheLastSaveSaysWhenItGaveUpWaiting) {
  HeldLock other(lockFile);
  defaults.set("switcherEnabled", false);
  defaults.flush();
  EXPECT_FALSE(onDisk());
  ASSERT_EQ(notices.told.size(), 1u);
  EXPECT_EQ(notices.told[0].second,
            "settings and snippets could not be saved at shut-down: another process holds the "
            "lock file " +
                lockFile.string());

  other.release();
  defaults.flush();
  EXPECT_EQ(onDisk(), (Dictionary{{"switcherEnabled", false}}));
}

}  // namespace
}  // namespace orlune::platform::linux_platform
