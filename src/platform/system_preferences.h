#pragma once
// Preferences of other domains of the current user, and the keyboard's fn-key usage.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/value.h"

namespace orlune::platform {

class SystemPreferences {
 public:
  virtual ~SystemPreferences() = default;
  virtual std::optional<Value> copyAppValue(const std::string& key, const std::string& domain) = 0;
  // Absent removes the value.
  virtual void setAppValue(const std::string& key, std::optional<Value> value,
                           const std::string& domain) = 0;
  virtual bool appSynchronize(const std::string& domain) = 0;
  // Applies a usage type of the fn (Globe) key to the running system.
  virtual void updateFnUsageType(std::int32_t usage) = 0;
};

}  // namespace orlune::platform
