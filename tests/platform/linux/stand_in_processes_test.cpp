/*
 * Checks that a StandInProcesses wrapper over LinuxProcesses launches a registered substitute in
 * place of one path with the same argument list, and hands every other path to the base. It also
 * checks that besideOwnExecutable turns only the plain name of a program in the running test
 * binary's folder into an absolute path.
 */
#include "platform/linux/stand_in_processes.h"

#include <gtest/gtest.h>

#include "platform/linux/linux_processes.h"

namespace orlune::platform::linux_desktop {
namespace {

TEST(StandInProcesses, TheToolsPathStartsTheStandInWithTheSameArguments) {
  LinuxProcesses base;
  StandInProcesses processes(base);
  processes.standIn("/usr/sbin/absent-tool", "/bin/echo");
  auto p = processes.makeProcess(
      {"/usr/sbin/absent-tool", {"-i", "-u", "/run/a b.png"}, ProcessOutput::pipe});
  ASSERT_TRUE(p->launch());
  Data out = p->readStandardOutputToEnd();
  EXPECT_EQ(std::string(out.begin(), out.end()), "-i -u /run/a b.png\n");
  EXPECT_EQ(p->waitUntilExit(), ProcessExit{});

  // Any other path is left alone.
  std::string error;
  EXPECT_FALSE(processes.makeProcess({"/usr/sbin/other-tool", {}})->launch(&error));
  EXPECT_NE(error.find("/usr/sbin/other-tool"), std::string::npos) << error;
}

TEST(StandInProcesses, OnlyAProgramBesideOurOwnIsFound) {
  // The test program's own folder holds the other test programs, never a made-up one.
  EXPECT_EQ(besideOwnExecutable("no-such-program"), "");
  EXPECT_EQ(besideOwnExecutable(""), "");
  // A name with a folder part, here one climbing out with "..", gives an empty result just as a
  // missing program does.
  EXPECT_EQ(besideOwnExecutable("../tests/test_platform"), "");
  const std::string self = besideOwnExecutable("test_platform");
  ASSERT_FALSE(self.empty());
  EXPECT_EQ(self.front(), '/');
  // The result is absolute and ends in a slash followed by the plain name, so it is the own folder
  // joined to that name.
  EXPECT_EQ(self.substr(self.rfind('/')), "/test_platform");
}

}  // namespace
}  // namespace orlune::platform::linux_desktop
