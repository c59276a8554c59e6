#pragma once
// The current keyboard layout: which text a virtual key code produces.

#include <cstdint>
#include <optional>
#include <string>

namespace orlune::platform {

class KeyboardLayout {
 public:
  virtual ~KeyboardLayout() = default;
  // The text the key produces with the given modifiers, or absent when the layout
  // has no translation for it (dead keys and function keys included).
  virtual std::optional<std::u16string> translate(std::int64_t keyCode, bool shift,
                                                  bool capsLock) const = 0;
};

}  // namespace orlune::platform
