#pragma once
// The simulated desktop's data folder: a private folder (0700, made by mkdtemp) of its
// own, made on first use and removed with everything in it when the desktop goes, so
// tests and scenarios never touch the user's stored data.

#include <filesystem>
#include <mutex>

#include "platform/folders.h"

namespace orlune::platform::sim {

class SimFolders final : public Folders {
 public:
  SimFolders() = default;
  ~SimFolders() override;
  SimFolders(const SimFolders&) = delete;
  SimFolders& operator=(const SimFolders&) = delete;

  // Empty when no folder could be made.
  std::filesystem::path dataFolder() const override;

 private:
  mutable std::mutex mutex_;
  mutable std::filesystem::path root_;
};

}  // namespace orlune::platform::sim
