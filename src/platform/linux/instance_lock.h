#pragma once
// One running program per user and display: an exclusive lock on a file in the program's
// private runtime folder, holding the process id of its owner. The kernel drops the lock
// when the process ends, however it ends, so a crash never leaves the program locked out.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace orlune::platform::linux_platform {

class InstanceLock {
 public:
  enum class Outcome {
    held,           // this process is the one running program
    heldElsewhere,  // another process holds it
    failed,         // no lock could be made (see error())
  };

  // The runtime folder's "instance-DISPLAY.lock" ("instance.lock" without a display);
  // empty when no folder is known.
  static std::filesystem::path defaultFile();

  // Tries once, without waiting for the holder. The folder is made private when missing.
  explicit InstanceLock(const std::filesystem::path& file = defaultFile());
  // Releases the lock (the file stays, so that no other process can lose its lock to a
  // new file of the same name).
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  Outcome outcome() const { return outcome_; }
  // The holder's process id, when another process holds the lock and the system says
  // which.
  std::optional<pid_t> holder() const { return holder_; }
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  Outcome outcome_ = Outcome::failed;
  std::optional<pid_t> holder_;
  std::string error_;
};

}  // namespace orlune::platform::linux_platform
