#pragma once
// Tells when files of a folder were made, written, replaced or removed, by this process
// or any other, so that a store can read again what another writer left.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/subscription.h"

namespace orlune::platform {

class FileWatch {
 public:
  using Changed = std::function<void(const std::string& name)>;
  virtual ~FileWatch() = default;
  // Calls `changed` on the main queue with the name of each file of the folder that
  // another name was renamed to, or that was written, made or removed, until the
  // subscription goes. Absent when the folder cannot be watched (it does not exist yet).
  virtual std::optional<Subscription> watchFolder(const std::filesystem::path& folder,
                                                  Changed changed) = 0;
};

}  // namespace orlune::platform
