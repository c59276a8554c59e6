#pragma once
// The simulated window server's list: the windows that other applications opened on
// the simulated desktop, front to back (the frontmost application's first, its focused
// window leading), each numbered once, in the order the windows were opened.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/window_list.h"

namespace orlune::platform::sim {

class SimAccessibility;
class SimWindow;
class SimWorkspace;

class SimWindowList final : public WindowList {
 public:
  static constexpr std::uint32_t firstWindowNumber = 101;

  SimWindowList(const SimWorkspace& workspace, const SimAccessibility& accessibility)
      : workspace_(workspace), accessibility_(accessibility) {}

  std::optional<std::vector<Dictionary>> onScreenWindows() const override;

  // The number the list gives the window (numbering every window opened so far).
  std::uint32_t numberOf(const std::shared_ptr<SimWindow>& window) const;

  // false: the window server cannot be asked.
  bool available = true;

 private:
  void numberNewWindows() const;

  const SimWorkspace& workspace_;
  const SimAccessibility& accessibility_;
  mutable std::vector<std::weak_ptr<SimWindow>> numbered_;  // index + first number
};

}  // namespace orlune::platform::sim
