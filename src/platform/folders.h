#pragma once
// Where the running program keeps its files: the user's XDG folders when it runs for
// real, a private folder of its own on the simulated desktop, so that a scenario or a
// test never writes into the user's folders.

#include <string>

namespace orlune::platform {

class ProgramFolders {
 public:
  virtual ~ProgramFolders() = default;
  // Each is a path, empty when it cannot be known (no home folder); none is created here
  // (see paths::ensurePrivateFolder).
  virtual std::string configFolder() = 0;
  virtual std::string dataFolder() = 0;
  virtual std::string cacheFolder() = 0;
  // Scratch files that need not outlive the session.
  virtual std::string temporaryFolder() = 0;
};

// The user's folders (platform/paths.h).
class XdgFolders final : public ProgramFolders {
 public:
  std::string configFolder() override;
  std::string dataFolder() override;
  std::string cacheFolder() override;
  std::string temporaryFolder() override;
};

// The installed folders; the user's folders when none are installed, as in a live run.
ProgramFolders& folders();

}  // namespace orlune::platform
