#pragma once
// A US keyboard layout keyed by the platform's virtual key codes.

#include "platform/keyboard_layout.h"

namespace orlune::platform::sim {

class UsKeyboardLayout final : public KeyboardLayout {
 public:
  std::optional<std::u16string> translate(std::int64_t keyCode, bool shift,
                                          bool capsLock) const override;
};

}  // namespace orlune::platform::sim
