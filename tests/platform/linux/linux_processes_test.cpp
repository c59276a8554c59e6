/*
 * Tests for how LinuxProcesses launches and watches child programs. Each test builds a child
 * through `make`, calls `launch`, then reads standard output to its end and waits for the exit, in
 * that order. Around that path they check several things: arguments reach the program as given,
 * the exit status is kept, output larger than a pipe is read to its end, and a failed start is
 * reported. They also check that `terminate` works before launch and from another thread, that
 * stray descriptors stay in the parent, and that a child nobody waits for is still reaped.
 */
#include "platform/linux/linux_processes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace orlune::platform::linux_desktop {
namespace {

std::string text(const Data& d) { return std::string(d.begin(), d.end()); }

// A single LinuxProcesses, made on first use, serves every test. Standard error is always
// discarded, and standard output goes to a pipe unless the caller says otherwise.
std::shared_ptr<ChildProcess> make(std::string executable, std::vector<std::string> arguments,
                                   ProcessOutput out = ProcessOutput::pipe) {
  static LinuxProcesses processes;
  return processes.makeProcess({std::move(executable), std::move(arguments), out,
                                ProcessOutput::discard});
}

// The child is gone from the process table: nobody can wait for it any more.
bool collected(ProcessID pid) {
  siginfo_t info{};
  // WNOWAIT leaves a waitable child in place, so this check never reaps the child itself. WNOHANG
  // makes it return at once. The call fails with ECHILD only once the child has already been
  // reaped.
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 &&
         errno == ECHILD;
}

TEST(LinuxProcesses, ArgumentsReachTheProgramUnchangedWithoutAShell) {
  // Each argument holds something a shell would split, expand or quote. printf repeats its format
  // once per argument, so the closing "[]" shows that the empty argument arrived.
  auto p = make("/usr/bin/printf", {"[%s]", "two words", "$HOME", "a;b", "'q\"", "*", ""});
  ASSERT_TRUE(p->launch());
  EXPECT_GT(p->processIdentifier(), 0);
  EXPECT_EQ(text(p->readStandardOutputToEnd()), "[two words][$HOME][a;b]['q\"][*][]");
  EXPECT_EQ(p->waitUntilExit(), (ProcessExit{ProcessExit::Reason::exit, 0}));
}

TEST(LinuxProcesses, ExitStatusIsCollected) {
  auto p = make("/bin/sh", {"-c", "exit 3"});
  ASSERT_TRUE(p->launch());
  EXPECT_EQ(p->waitUntilExit(), (ProcessExit{ProcessExit::Reason::exit, 3}));
  EXPECT_FALSE(p->isRunning());
  // waitUntilExit itself reaped the child.
  EXPECT_TRUE(collected(p->processIdentifier()));
  // Asking again answers the same without waiting.
  EXPECT_EQ(p->waitUntilExit(), (ProcessExit{ProcessExit::Reason::exit, 3}));
}

TEST(LinuxProcesses, OutputLargerThanThePipeIsReadToItsEnd) {
  // This is far more than a pipe buffers, so the child finishes only if the output is drained
  // while it writes.
  auto p = make("/usr/bin/head", {"-c", "300000", "/dev/zero"});
  ASSERT_TRUE(p->launch());
  EXPECT_EQ(p->readStandardOutputToEnd().size(), 300000u);
  EXPECT_EQ(p->waitUntilExit().status, 0);
}

TEST(LinuxProcesses, AMissingExecutableDoesNotStart) {
  auto p = make("/nonexistent/screencapture", {"-u", "x"});
  std::string error;
  EXPECT_FALSE(p->launch(&error));
  EXPECT_NE(error.find("/nonexistent/screencapture"), std::string::npos) << error;
  // An identifier of 0 means no process was made.
  EXPECT_EQ(p->processIdentifier(), 0);
  EXPECT_FALSE(p->isRunning());
  EXPECT_TRUE(p->readStandardOutputToEnd().empty());
}

TEST(LinuxProcesses, TerminateBeforeLaunchMeansItNeverStarts) {
  auto p = make("/bin/true", {});
  p->terminate();
  std::string error;
  EXPECT_FALSE(p->launch(&error));
  EXPECT_EQ(error, "terminated before launch");
  EXPECT_EQ(p->processIdentifier(), 0);
}

TEST(LinuxProcesses, TerminateEndsAReaderWaitingOnAnotherThread) {
  // Signals the parent blocks are not passed on: the child still hears the request.
  sigset_t term, previous;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &term, &previous), 0);
  auto p = make("/bin/sleep", {"60"});
  ASSERT_TRUE(p->launch());
  // The old mask comes back straight after launch, so only the child's start runs with SIGTERM
  // blocked.
  ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &previous, nullptr), 0);
  EXPECT_TRUE(p->isRunning());

  ProcessExit exit;
  // The output starts as one byte, so the emptiness check shows that the reader really replaced
  // it.
  Data output{1};
  std::thread reader([&] {
    output = p->readStandardOutputToEnd();
    exit = p->waitUntilExit();
  });
  p->terminate();
  reader.join();
  EXPECT_TRUE(output.empty());
  EXPECT_EQ(exit, (ProcessExit{ProcessExit::Reason::uncaughtSignal, SIGTERM}));
  EXPECT_TRUE(collected(p->processIdentifier()));
  p->terminate();  // collected: nothing is sent to a number that may be reused
  EXPECT_EQ(p->waitUntilExit(), exit);
}

TEST(LinuxProcesses, TheChildGetsOnlyTheStandardStreams) {
  int stray = ::open("/dev/null", O_RDONLY);  // not close-on-exec
  ASSERT_GE(stray, 0);
  // Descriptor 87 is well clear of anything else, and `ls` lists its own descriptors. It may open
  // one more of its own for the listing, which is why only 0, 1, 2 and the absence of 87 are
  // checked.
  int high = ::dup2(stray, 87);
  ASSERT_EQ(high, 87);
  auto p = make("/bin/ls", {"/proc/self/fd"});
  ASSERT_TRUE(p->launch());
  std::string listing = text(p->readStandardOutputToEnd());
  p->waitUntilExit();
  ::close(stray);
  ::close(high);
  EXPECT_NE(listing.find("0\n1\n2\n"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("87"), std::string::npos) << listing;
}

TEST(LinuxProcesses, AProcessNobodyWaitsForIsStillCollected) {
  ProcessID pid = 0;
  {
    // With output discarded, no pipe is left open. The process handle is dropped at the end of the
    // block without any wait.
    auto p = make("/bin/true", {}, ProcessOutput::discard);
    ASSERT_TRUE(p->launch());
    pid = p->processIdentifier();
  }
  // The real process ends on its own time; allow it generously.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!collected(pid) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(collected(pid));
}

}  // namespace
}  // namespace orlune::platform::linux_desktop
