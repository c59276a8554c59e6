#include "platform/linux/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/paths.h"

namespace orlune::platform::linux_platform {
namespace {

// The process that holds the lock on fd's file, as the kernel lists it. The id written
// in the file may still be the last holder's, which has ended: the winner writes its own
// only after it took the lock.
std::optional<pid_t> lockHolder(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    // "1: FLOCK  ADVISORY  WRITE 1234 fd:01:131073 0 EOF"; a waiter has "->" after the
    // number.
    std::istringstream fields(line);
    std::string number, kind, mode, access, file;
    long pid = 0;
    if (!(fields >> number >> kind) || kind != "FLOCK") continue;
    if (!(fields >> mode >> access >> pid >> file)) continue;
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
    if (major == ::major(st.st_dev) && minor == ::minor(st.st_dev) && inode == st.st_ino &&
        pid > 0)
      return static_cast<pid_t>(pid);
  }
  return std::nullopt;
}

// The display the program runs on, as a part of a file name: two X sessions of one user
// (a second seat, a remote desktop) each run their own. ":0" and ":0.0" are one display.
std::string displayKey() {
  std::string display;
  if (const char* x = std::getenv("DISPLAY"); x && *x) {
    display = x;
    const auto colon = display.rfind(':');
    const auto dot = display.find('.', colon == std::string::npos ? 0 : colon);
    if (colon != std::string::npos && dot != std::string::npos) display.resize(dot);
  } else if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland && *wayland) {
    display = wayland;
  }
  for (char& c : display)
    if (c == '/') c = '_';
  return display;
}

}  // namespace

std::filesystem::path InstanceLock::defaultFile() {
  auto folder = paths::temporaryFolder();
  if (folder.empty()) return folder;
  const std::string display = displayKey();
  return folder / (display.empty() ? std::string("instance.lock") : "instance-" + display + ".lock");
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
  holder_ = lockHolder(fd_);
  ::close(fd_);
  fd_ = -1;
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace orlune::platform::linux_platform
