#pragma once
// A US keyboard layout keyed by the platform's virtual key codes: the simulated
// desktop types with it, and a live run names keys with it.

#include "platform/keyboard_layout.h"

namespace orlune::platform {

class UsKeyboardLayout final : public KeyboardLayout {
 public:
  std::optional<std::u16string> translate(std::int64_t keyCode, bool shift,
                                          bool capsLock) const override;
};

}  // namespace orlune::platform
