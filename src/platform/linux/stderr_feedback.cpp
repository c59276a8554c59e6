#include "platform/linux/stderr_feedback.h"

#include <cerrno>
#include <string>

namespace orlune::platform::linux_platform {
namespace {

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::debug:
      return "debug";
    case LogLevel::info:
      return "info";
    case LogLevel::error:
      return "error";
  }
  return "info";
}

void writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere left to report to
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

void StderrLogger::log(LogLevel level, std::string_view subsystem, std::string_view category,
                       std::string_view message) {
  std::string line;
  line.reserve(subsystem.size() + category.size() + message.size() + 16);
  line.append(levelName(level)).append(" ").append(subsystem).append("[").append(category);
  line.append("] ").append(message).append("\n");
  std::lock_guard lock(mutex_);
  writeAll(fd_, line);
}

void TerminalBeeper::beep() {
  if (::isatty(fd_)) writeAll(fd_, "\a");
}

}  // namespace orlune::platform::linux_platform
