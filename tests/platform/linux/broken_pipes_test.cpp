#include "platform/linux/broken_pipes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace orlune::platform::linux_desktop {
namespace {

// The SigIgn mask, in hex, of a program started from here.
std::string ignoredSignalsOfAChild() {
  FILE* child = ::popen("sed -n 's/^SigIgn:\\s*//p' /proc/self/status", "r");
  if (!child) return "popen failed";
  char line[64] = {};
  const bool read = std::fgets(line, sizeof line, child) != nullptr;
  ::pclose(child);
  return read ? std::string(line) : "nothing read";
}

TEST(BrokenPipes, AWriteToAPipeNoOneReadsFailsAndTheProgramsItStartsKeepTheDefault) {
  ignoreBrokenPipes();
  ignoreBrokenPipes();  // twice is harmless

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  const char byte = 'x';
  errno = 0;
  EXPECT_EQ(::write(ends[1], &byte, 1), -1);  // without the fix the test process ends here
  EXPECT_EQ(errno, EPIPE);
  ::close(ends[1]);

  // SIGPIPE is signal 13: bit 12 of the mask. A child must not inherit an ignored one.
  const unsigned long long mask = std::stoull(ignoredSignalsOfAChild(), nullptr, 16);
  EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u);
}

}  // namespace
}  // namespace orlune::platform::linux_desktop
