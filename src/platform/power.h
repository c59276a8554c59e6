#pragma once
// Power assertions: keeping the display awake while the user is idle.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace orlune::platform {

class PowerManagement {
 public:
  static constexpr const char* preventUserIdleDisplaySleep = "PreventUserIdleDisplaySleep";
  static constexpr int assertionLevelOn = 255;

  // The new assertion's identifier (never 0), or absent when the system refused.
  using Answer = std::function<void(std::optional<std::uint32_t>)>;

  virtual ~PowerManagement() = default;
  // Asks for an assertion without waiting for the system: `answer` runs later, on the
  // main queue. An assertion ends with the process at the latest, however it ends.
  virtual void createAssertion(const std::string& type, int level, const std::string& name,
                               Answer answer) = 0;
  virtual void releaseAssertion(std::uint32_t id) = 0;
  // False once the system is known to keep no assertion (no service to hold one runs):
  // keep-awake is then shown as unavailable.
  virtual bool isAvailable() const { return true; }
};

}  // namespace orlune::platform
