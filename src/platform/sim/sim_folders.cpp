#include "platform/sim/sim_folders.h"

#include <stdlib.h>

#include <cstdlib>
#include <string>

namespace orlune::platform::sim {

SimFolders::~SimFolders() {
  if (root_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

std::filesystem::path SimFolders::dataFolder() const {
  std::lock_guard lock(mutex_);
  if (root_.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        (std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / "orlune-sim-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return {};
    root_ = pattern;
  }
  return root_ / "orlune";
}

}  // namespace orlune::platform::sim
