#include "platform/linux/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/paths.h"

namespace orlune::platform::linux_platform {
namespace {

std::optional<pid_t> readProcessID(int fd) {
  char text[32];
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return std::nullopt;
  long pid = 0;
  auto [end, ec] = std::from_chars(text, text + n, pid);
  if (ec != std::errc() || end == text || pid <= 0 || (end < text + n && *end != '\n'))
    return std::nullopt;
  return static_cast<pid_t>(pid);
}

}  // namespace

std::filesystem::path InstanceLock::defaultFile() {
  auto folder = paths::temporaryFolder();
  return folder.empty() ? folder : folder / "instance.lock";
}

InstanceLock::InstanceLock(const std::filesystem::path& file) {
  if (file.empty()) {
    error_ = "no runtime folder is known";
    return;
  }
  if (auto ec = paths::ensurePrivateFolder(file.parent_path())) {
    error_ = file.parent_path().string() + ": " + ec.message();
    return;
  }
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    error_ = file.string() + ": " + std::strerror(errno);
    return;
  }
  int locked;
  while ((locked = ::flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (locked == 0) {
    outcome_ = Outcome::held;
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, pid.data(), pid.size(), 0) != ssize_t(pid.size()))
      error_ = file.string() + ": " + std::strerror(errno);
    return;
  }
  if (errno != EWOULDBLOCK) {
    error_ = file.string() + ": " + std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
    return;
  }
  outcome_ = Outcome::heldElsewhere;
  // The holder writes its id just after taking the lock: a program started at the same
  // moment may look in between, so it looks again for a little while.
  for (int attempt = 0; attempt < 100 && !holder_; ++attempt) {
    holder_ = readProcessID(fd_);
    if (holder_) break;
    timespec pause{0, 2'000'000};
    ::nanosleep(&pause, nullptr);
  }
  ::close(fd_);
  fd_ = -1;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace orlune::platform::linux_platform
