/*
 * Writes the Linux log lines and the bell byte to a file descriptor, which is standard error by
 * default.
 */
#include "platform/linux/stderr_feedback.h"

#include <cerrno>
#include <string>

namespace orlune::platform::linux_platform {
namespace {

void writeAll(int fd, std::string_view data) {
  // Loops because write may take only part of the data; each pass drops the bytes already written.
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

void StderrLogger::log(LogLevel level, std::string_view, std::string_view,
                       std::string_view message) {
  // Notice entries also get through, with a plain prefix in place of the error one.
  if (level != LogLevel::error && level != LogLevel::notice) return;
  std::string line;
  line.reserve(message.size() + 16);
  line.append(level == LogLevel::error ? "orlune: error: " : "orlune: ").append(message).append("\n");
  std::lock_guard lock(mutex_);
  writeAll(fd_, line);
}

void TerminalBeeper::beep() {
  // isatty keeps the bell byte out of files and pipes.
  if (::isatty(fd_)) writeAll(fd_, "\a");
}

}  // namespace orlune::platform::linux_platform
