#pragma once
// The displays and the mouse, in global screen points (origin bottom-left, y up).

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/geometry.h"

namespace orlune::platform {

struct Screen {
  Rect frame;
  Rect visibleFrame;  // without the menu bar and the Dock (or the desktop's panels)
  std::uint32_t displayNumber = 0;
  friend bool operator==(const Screen&, const Screen&) = default;
};

class Screens {
 public:
  virtual ~Screens() = default;
  // In the platform's order; may be empty.
  virtual std::vector<Screen> screens() const = 0;
  // The screen with the key window, else the first; absent without screens.
  virtual std::optional<Screen> mainScreen() const = 0;
  virtual Point mouseLocation() const = 0;
};

}  // namespace orlune::platform
