#pragma once
// The simulated desktop's folders: one private folder (0700) made on first use and
// removed, with everything in it, when the desktop goes. It lies in $XDG_RUNTIME_DIR,
// else $TMPDIR, else /tmp, and never in the user's own folders.

#include <mutex>
#include <string>

#include "platform/folders.h"

namespace orlune::platform::sim {

class SimFolders final : public ProgramFolders {
 public:
  SimFolders() = default;
  ~SimFolders() override;
  SimFolders(const SimFolders&) = delete;
  SimFolders& operator=(const SimFolders&) = delete;

  std::string configFolder() override { return under("config"); }
  std::string dataFolder() override { return under("data"); }
  std::string cacheFolder() override { return under("cache"); }
  std::string temporaryFolder() override { return under("tmp"); }

  // The folder that holds the three; empty when it could not be made.
  std::string root();

 private:
  std::string under(const char* name);

  std::mutex mutex_;
  bool made_ = false;
  std::string root_;
};

}  // namespace orlune::platform::sim
