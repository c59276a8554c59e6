#pragma once
// The displays and the mouse as Qt reports them.

#include "platform/screens.h"

namespace orlune::platform::qt {

class QtScreens final : public Screens {
 public:
  std::vector<Screen> screens() const override;
  std::optional<Screen> mainScreen() const override;
  Point mouseLocation() const override;
};

}  // namespace orlune::platform::qt
