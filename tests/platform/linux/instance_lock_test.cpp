/*
 * Tests InstanceLock, which holds a lock file to keep a single running instance and names the
 * process that holds it. The first holder creates the file and a private folder for it, then
 * writes its pid. A second holder, even in the same process, gets heldElsewhere together with the
 * holder's pid. A lock is free again once its holder is destroyed or its process dies.
 * defaultFile() picks one file per display, and a path that cannot hold a file gives failed with
 * an error text.
 */
#include "platform/linux/instance_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "support/temp_folder.h"

namespace orlune::platform::linux_platform {
namespace {

namespace fs = std::filesystem;
using Outcome = InstanceLock::Outcome;

// Reads the whole file into a string; a file that cannot be opened gives an empty string.
std::string contents(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Returns the permission bits only, or 0 if stat fails.
unsigned mode(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(InstanceLockTest, OneHolderAtATimeAndTheOthersLearnItsProcess) {
  testing::TempFolder folder;
  const fs::path file = folder / "runtime" / "orlune" / "instance.lock";
  {
    InstanceLock first(file);
    ASSERT_EQ(first.outcome(), Outcome::held) << first.error();
    EXPECT_EQ(contents(file), std::to_string(::getpid()) + "\n");
    EXPECT_EQ(mode(file), 0600u);
    EXPECT_EQ(mode(file.parent_path()), 0700u);

    // A second open of the file is a second holder as far as the lock goes.
    InstanceLock second(file);
    EXPECT_EQ(second.outcome(), Outcome::heldElsewhere);
    // The holder is found from the lock itself, so here it is this same process.
    EXPECT_EQ(second.holder(), ::getpid());
    EXPECT_EQ(contents(file), std::to_string(::getpid()) + "\n");
  }
  // Both instances above are destroyed, so the lock can be taken again.
  InstanceLock afterwards(file);
  EXPECT_EQ(afterwards.outcome(), Outcome::held);
}

TEST(InstanceLockTest, AProcessThatDiesLeavesTheLockFree) {
  testing::TempFolder folder;
  const fs::path file = folder / "instance.lock";
  // A stale id from a run long gone does not keep anyone out.
  std::ofstream(file) << "999999\n";

  // The child reports on this pipe after it holds the lock, so the parent's checks cannot run
  // before then.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstanceLock held(file);
    const char said = held.outcome() == Outcome::held ? 'y' : 'n';
    // _exit ends the child without atexit handlers or a return into the test framework.
    if (::write(ready[1], &said, 1) != 1) ::_exit(1);
    ::pause();  // until killed
    ::_exit(0);
  }
  ::close(ready[1]);
  char said = 0;
  ASSERT_EQ(::read(ready[0], &said, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(said, 'y');
  {
    InstanceLock meanwhile(file);
    EXPECT_EQ(meanwhile.outcome(), Outcome::heldElsewhere);
    EXPECT_EQ(meanwhile.holder(), child);
  }
  ::kill(child, SIGKILL);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  InstanceLock after(file);
  EXPECT_EQ(after.outcome(), Outcome::held);
  // The new holder's pid replaces the pid that the dead child wrote.
  EXPECT_EQ(contents(file), std::to_string(::getpid()) + "\n");
}

TEST(InstanceLockTest, TheHolderNamedIsTheOneHoldingNotTheLastIdWritten) {
  testing::TempFolder folder;
  const fs::path file = folder / "instance.lock";
  InstanceLock holding(file);
  ASSERT_EQ(holding.outcome(), Outcome::held);
  // As between a new holder taking the lock and writing its id: the file still names
  // the previous holder, long gone.
  std::ofstream(file, std::ios::trunc) << "999999\n";
  InstanceLock second(file);
  EXPECT_EQ(second.outcome(), Outcome::heldElsewhere);
  // The pid comes from the lock's holder and not from the file's stale text.
  EXPECT_EQ(second.holder(), ::getpid());
}

TEST(InstanceLockTest, EachDisplayHasItsOwnLock) {
  testing::TempFolder folder;
  // Set for this test only.
  struct Variable {
    const char* name;
    std::optional<std::string> saved;
    Variable(const char* n, const char* value) : name(n) {
      if (const char* v = std::getenv(n)) saved = v;
      ::setenv(n, value, 1);
    }
    ~Variable() {
      if (saved) ::setenv(name, saved->c_str(), 1); else ::unsetenv(name);
    }
  } runtime("XDG_RUNTIME_DIR", folder.path().c_str()), display("DISPLAY", ":0");
  auto fileFor = [](const char* name) {
    ::setenv("DISPLAY", name, 1);
    return InstanceLock::defaultFile().filename().string();
  };
  // The screen number after the dot does not change the file, the display number does, and a
  // display name with a '/' still gives a file name without one.
  const std::string first = fileFor(":0"), sameScreen = fileFor(":0.1"),
                    second = fileFor(":1"), remote = fileFor("host/unix:10.0");
  EXPECT_EQ(first, sameScreen);
  EXPECT_NE(first, second);
  EXPECT_EQ(remote.find('/'), std::string::npos);
  EXPECT_NE(remote, first);

  // Two sessions of one user: each display's program holds its own lock.
  InstanceLock onFirst(folder / first), onSecond(folder / second);
  EXPECT_EQ(onFirst.outcome(), Outcome::held);
  EXPECT_EQ(onSecond.outcome(), Outcome::held);
}

TEST(InstanceLockTest, NoUsableFolderFailsWithAReason) {
  testing::TempFolder folder;
  std::ofstream(folder / "plain-file") << "x";
  InstanceLock inFile(folder / "plain-file" / "instance.lock");
  EXPECT_EQ(inFile.outcome(), Outcome::failed);
  EXPECT_NE(inFile.error(), "");
  // An empty path also gives failed.
  InstanceLock nowhere{fs::path()};
  EXPECT_EQ(nowhere.outcome(), Outcome::failed);
}

}  // namespace
}  // namespace orlune::platform::linux_platform
