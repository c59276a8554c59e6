#pragma once
// The log and the beep of the program when it runs on Linux: both go to standard error.

#include <unistd.h>

#include <mutex>

#include "platform/feedback.h"

namespace orlune::platform::linux_platform {

// Errors only, one line each, in the form of the program's other messages:
// "orlune: error: <message>". Info and debug entries are the developer's and say nothing
// a user can act on, so a terminal never shows them.
class StderrLogger final : public Logger {
 public:
  explicit StderrLogger(int fd = STDERR_FILENO) : fd_(fd) {}
  void log(LogLevel level, std::string_view subsystem, std::string_view category,
           std::string_view message) override;

 private:
  int fd_;
  std::mutex mutex_;  // keeps lines from different threads whole
};

// The terminal bell, when standard error is a terminal; otherwise nothing.
class TerminalBeeper final : public Beeper {
 public:
  explicit TerminalBeeper(int fd = STDERR_FILENO) : fd_(fd) {}
  void beep() override;

 private:
  int fd_;
};

}  // namespace orlune::platform::linux_platform
