#pragma once
// Starting the program when the user logs in.

#include <optional>
#include <string>

namespace orlune::platform {

enum class LoginItemStatus { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

class LoginItemService {
 public:
  virtual ~LoginItemService() = default;
  virtual LoginItemStatus status() const = 0;
  // Each answers the error's description, or absent on success.
  virtual std::optional<std::string> registerItem() = 0;
  virtual std::optional<std::string> unregisterItem() = 0;
  virtual void openSystemSettingsLoginItems() = 0;
};

}  // namespace orlune::platform
