#pragma once
// Tools of another platform that a program of ours stands in for here: a request for
// the tool's path starts the stand-in with the same arguments; every other request
// goes to the base service unchanged.

#include <map>
#include <string>
#include <string_view>

#include "platform/processes.h"

namespace orlune::platform::linux_desktop {

class StandInProcesses final : public Processes {
 public:
  explicit StandInProcesses(Processes& base) : base_(base) {}
  // From now on, requests for `tool` start `standIn` (an absolute path) instead.
  void standIn(std::string tool, std::string standIn);
  std::shared_ptr<ChildProcess> makeProcess(ProcessRequest request) override;

 private:
  Processes& base_;
  std::map<std::string, std::string, std::less<>> standIns_;
};

// The program of that name in the folder of this process's own executable
// (/proc/self/exe), when it is there and may be run; empty otherwise. Neither PATH nor
// the working folder has a say.
std::string besideOwnExecutable(std::string_view name);

}  // namespace orlune::platform::linux_desktop
