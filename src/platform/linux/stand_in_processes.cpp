/*
 * Swaps the executable of a process request for a registered replacement before passing the
 * request to a wrapped Processes service. Also finds a program in the running executable's own
 * folder.
 */
#include "platform/linux/stand_in_processes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace orlune::platform::linux_desktop {

void StandInProcesses::standIn(std::string tool, std::string standIn) {
  standIns_[std::move(tool)] = std::move(standIn);
}

std::shared_ptr<ChildProcess> StandInProcesses::makeProcess(ProcessRequest request) {
  // Only the executable path changes; the arguments and output settings pass through as requested.
  if (auto it = standIns_.find(request.executable); it != standIns_.end())
    request.executable = it->second;
  return base_.makeProcess(std::move(request));
}

std::string besideOwnExecutable(std::string_view name) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  // A name containing a slash could reach outside the executable's folder, so it is refused.
  if (ec || !self.is_absolute() || name.empty() || name.find('/') != std::string_view::npos)
    return {};
  const std::filesystem::path program = self.parent_path() / name;
  struct stat st {};
  if (::stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      ::access(program.c_str(), X_OK) != 0)
    return {};
  return program.string();
}

}  // namespace orlune::platform::linux_desktop
