#pragma once
// Power assertions: keeping the display awake while the user is idle.

#include <cstdint>
#include <optional>
#include <string>

namespace orlune::platform {

class PowerManagement {
 public:
  static constexpr const char* preventUserIdleDisplaySleep = "PreventUserIdleDisplaySleep";
  static constexpr int assertionLevelOn = 255;

  virtual ~PowerManagement() = default;
  // The new assertion's identifier (never 0), or absent when the system refused.
  virtual std::optional<std::uint32_t> createAssertion(const std::string& type, int level,
                                                       const std::string& name) = 0;
  virtual void releaseAssertion(std::uint32_t id) = 0;
};

}  // namespace orlune::platform
