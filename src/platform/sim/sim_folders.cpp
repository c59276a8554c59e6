/*
 * Makes one private root folder on first use, under the first absolute runtime or temporary folder
 * named in the environment, hands out named subfolder paths beneath it, and removes the whole tree
 * on destruction.
 */
#include "platform/sim/sim_folders.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace orlune::platform::sim {
namespace {

std::filesystem::path baseFolder() {
  for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    if (const char* v = std::getenv(variable); v && *v && std::filesystem::path(v).is_absolute())
      return v;
  }
  return "/tmp";
}

}  // namespace

std::string SimFolders::root() {
  std::lock_guard lock(mutex_);
  if (!made_) {
    // made_ is set before the attempt, so a failed mkdtemp is not retried and root stays empty,
    // which makes under return empty too.
    made_ = true;
    // mkdtemp makes the folder 0700 under a name nobody else can have taken.
    std::string pattern = (baseFolder() / "orlune-sim-XXXXXX").string();
    if (::mkdtemp(pattern.data())) root_ = pattern;
  }
  return root_;
}

std::string SimFolders::under(const char* name) {
  auto folder = root();
  return folder.empty() ? folder : folder + "/" + name;
}

SimFolders::~SimFolders() {
  if (root_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

}  // namespace orlune::platform::sim
