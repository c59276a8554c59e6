/*
 * Tests the stderr logger and the terminal beeper by pointing them at descriptors the test owns: a
 * non-blocking pipe drained after the calls, and a pseudo-terminal pair. The logger is expected to
 * keep only error and notice levels, begin each line with the program name and mark errors with
 * "error:". The beeper is expected to write a bell only when its descriptor is a terminal.
 */
#include "platform/linux/stderr_feedback.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

using namespace orlune::platform;
using namespace orlune::platform::linux_platform;

namespace {

struct Pipe {
  // O_NONBLOCK lets drain stop once the pipe is empty, because read then fails with EAGAIN instead
  // of blocking the test.
  Pipe() { EXPECT_EQ(::pipe2(fds, O_NONBLOCK), 0); }
  ~Pipe() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  std::string drain() const {
    std::string out;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
      out.append(buf, static_cast<std::size_t>(n));
    return out;
  }
  int fds[2] = {-1, -1};
};

}  // namespace

TEST(StderrLogger, WritesErrorsAndNoticesOnly) {
  Pipe pipe;
  StderrLogger logger(pipe.fds[1]);
  logger.log(LogLevel::error, "orlune", "defaults", "could not save");
  logger.log(LogLevel::info, "orlune", "hotkey", "event tap created (HID=true)");
  logger.log(LogLevel::debug, "orlune", "snippets", "expanding shortcut len=3");
  logger.log(LogLevel::notice, "orlune", "windows", "a window manager runs on this display again");
  // A subsystem of "com.orlune.orlune" still prints as "orlune:", and the category does not appear
  // in any expected line.
  logger.log(LogLevel::error, "com.orlune.orlune", "LoginItem", "Failed to register login item");
  EXPECT_EQ(pipe.drain(),
            "orlune: error: could not save\n"
            "orlune: a window manager runs on this display again\n"
            "orlune: error: Failed to register login item\n");
}

TEST(TerminalBeeper, RingsOnlyOnATerminal) {
  Pipe pipe;
  TerminalBeeper(pipe.fds[1]).beep();
  EXPECT_EQ(pipe.drain(), "");

  // A pseudo-terminal gives a real terminal descriptor without making it the controlling terminal.
  // The side opened from ptsname counts as a tty, and what is written to it can be read back from
  // the master.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  TerminalBeeper(terminal).beep();
  char c = 0;
  // Exactly one byte arrives on the master, and it must be the bell character.
  EXPECT_EQ(::read(master, &c, 1), 1);
  EXPECT_EQ(c, '\a');
  ::close(terminal);
  ::close(master);
}
