/*
 * Drives the simulated process launcher. installTool registers a function that stands in for an
 * executable, makeProcess builds a child, launch starts it or reports why it cannot, and
 * waitUntilExit collects its exit. The launcher keeps shared counters (launches, failedStarts,
 * terminations) and a whileRunning hook that acts on the child during its run, and the tests read
 * these after each step.
 */
#include "platform/sim/sim_processes.h"

#include <gtest/gtest.h>

#include <csignal>

#include "support/sim_fixture.h"

namespace orlune::platform::sim {
namespace {

class SimProcessesTest : public orlune::testing::SimDesktopTest {
 protected:
  // Pipes one output stream, the one readStandardOutputToEnd reads, and discards the other.
  std::shared_ptr<ChildProcess> make(std::string path, std::vector<std::string> args) {
    return desktop.processes.makeProcess(
        {std::move(path), std::move(args), ProcessOutput::pipe, ProcessOutput::discard});
  }
};

TEST_F(SimProcessesTest, AToolAnswersWithItsOutputAndStatus) {
  // Echoes each argument on its own line and exits with status 2. Seeing "a b" come back whole
  // shows that arguments are passed on without being split at spaces.
  desktop.processes.installTool("/usr/bin/tool", [](const std::vector<std::string>& args) {
    std::string joined;
    for (const auto& a : args) joined += a + "\n";
    return SimToolRun{Data(joined.begin(), joined.end()), 2};
  });
  auto p = make("/usr/bin/tool", {"a b", "c"});
  ASSERT_TRUE(p->launch());
  EXPECT_TRUE(p->isRunning());
  auto out = p->readStandardOutputToEnd();
  EXPECT_EQ(std::string(out.begin(), out.end()), "a b\nc\n");
  EXPECT_EQ(p->waitUntilExit(), (ProcessExit{ProcessExit::Reason::exit, 2}));
  EXPECT_FALSE(p->isRunning());
  ASSERT_EQ(desktop.processes.launches().size(), 1u);
  EXPECT_EQ(desktop.processes.launches()[0].arguments, (std::vector<std::string>{"a b", "c"}));
}

TEST_F(SimProcessesTest, MissingOrFailingToolsDoNotStart) {
  // An unknown path and a tool marked to fail both refuse to launch and give a non-empty error.
  // Each one counts in failedStarts, and neither appears in launches.
  desktop.processes.setFailsToStart(SimDesktop::captureToolPath, true);
  for (const char* path : {"/usr/bin/absent", SimDesktop::captureToolPath}) {
    auto p = make(path, {});
    std::string error;
    EXPECT_FALSE(p->launch(&error)) << path;
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(p->isRunning());
  }
  EXPECT_EQ(desktop.processes.failedStarts, 2);
  EXPECT_TRUE(desktop.processes.launches().empty());
  desktop.processes.setFailsToStart(SimDesktop::captureToolPath, false);
  EXPECT_TRUE(make(SimDesktop::captureToolPath, {"-u"})->launch());
}

TEST_F(SimProcessesTest, TerminateStopsARunningProcessOnceAndNeverACollectedOne) {
  // Terminating a child that was never launched leaves it unable to launch.
  auto before = make(SimDesktop::captureToolPath, {});
  before->terminate();
  EXPECT_FALSE(before->launch());

  // The hook kills the child mid-run, so it ends with no output and an uncaught SIGTERM. The later
  // terminate on the collected child is not counted.
  desktop.processes.whileRunning = [](SimChildProcess& p) { p.terminate(); };
  auto p = make(SimDesktop::captureToolPath, {});
  ASSERT_TRUE(p->launch());
  EXPECT_TRUE(p->readStandardOutputToEnd().empty());
  EXPECT_EQ(p->waitUntilExit(), (ProcessExit{ProcessExit::Reason::uncaughtSignal, SIGTERM}));
  p->terminate();
  EXPECT_EQ(desktop.processes.terminations, 1);

  desktop.processes.whileRunning = nullptr;
  // Once a child has exited and been waited for, terminate does nothing, so the count stays at
  // one.
  auto done = make(SimDesktop::captureToolPath, {});
  ASSERT_TRUE(done->launch());
  done->waitUntilExit();
  done->terminate();
  EXPECT_EQ(desktop.processes.terminations, 1);
}

}  // namespace
}  // namespace orlune::platform::sim
