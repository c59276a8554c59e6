#pragma once
// Child processes on Linux: posix_spawn with an argument vector (no shell), the
// standard streams wired as asked, every exit collected.

#include "platform/processes.h"

namespace orlune::platform::linux_desktop {

class LinuxProcesses final : public Processes {
 public:
  std::shared_ptr<ChildProcess> makeProcess(ProcessRequest request) override;
};

}  // namespace orlune::platform::linux_desktop
