#pragma once
// Terminal emulators paste with Shift+Insert, from the primary selection: Control+V is
// their literal-next key and would put a control character in the person's text.

#include <optional>
#include <string>
#include <string_view>

#include "platform/x11/x11_connection.h"

namespace orlune::platform::x11 {

// Whether a window of this WM_CLASS (instance and class) is a terminal emulator.
bool isTerminalWindowClass(std::string_view instance, std::string_view windowClass);

struct WindowClass {
  std::string instance, windowClass;
};
// The WM_CLASS of the window with the keyboard focus, or of its nearest ancestor that
// has one; absent when no window below the root says.
std::optional<WindowClass> focusedWindowClass(X11Connection& connection);

}  // namespace orlune::platform::x11
