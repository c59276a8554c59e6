#pragma once
// Other applications' windows as the accessibility service exposes them: the trust
// test, an application's focused, main and listed windows, and each window's role,
// position and size. Positions are top-left corners with the origin at the top-left
// of the primary display and y growing downward, as that service reports them.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/workspace.h"

namespace orlune::platform {

// The role value of a standard window.
inline constexpr const char* windowRole = "AXWindow";

class AccessibilityElement {
 public:
  virtual ~AccessibilityElement() = default;
  // "AXRole"; absent when it cannot be read.
  virtual std::optional<std::string> role() const = 0;
  // "AXPosition" and "AXSize"; absent when they cannot be read.
  virtual std::optional<Point> position() const = 0;
  virtual std::optional<Size> size() const = 0;
  // Requests: the application may ignore them, and nothing reports whether it did.
  virtual void setPosition(Point topLeft) = 0;
  virtual void setSize(Size size) = 0;

  // Position and size read together; a service that can read both at once says so.
  struct Frame {
    Point topLeft;
    Size size;
  };
  virtual std::optional<Frame> frame() const {
    auto p = position();
    auto s = size();
    if (!p || !s) return std::nullopt;
    return Frame{*p, *s};
  }
  // Both written: the size, then the position, then the size again for applications
  // that clamped it against the old position. A service that takes both in one request,
  // with the same resulting frame, sends that instead.
  virtual void setFrame(Point topLeft, Size size) {
    setSize(size);
    setPosition(topLeft);
    setSize(size);
  }
};

using AccessibilityElementPtr = std::shared_ptr<AccessibilityElement>;

class Accessibility {
 public:
  virtual ~Accessibility() = default;

  // Whether the person granted this process the accessibility permission.
  virtual bool isProcessTrusted() const = 0;
  // Shows the system's permission prompt when the process is not trusted yet;
  // answers the trust as it stands when asked.
  virtual bool promptForTrust() = 0;

  // "AXFocusedWindow" and "AXMainWindow" of the application; null when absent or
  // unreadable.
  virtual AccessibilityElementPtr focusedWindow(ProcessID pid) const = 0;
  virtual AccessibilityElementPtr mainWindow(ProcessID pid) const = 0;
  // "AXWindows" in the application's order; empty when absent or unreadable.
  virtual std::vector<AccessibilityElementPtr> windows(ProcessID pid) const = 0;

  // A window command found no window to act on. A desktop that knows a cause the person
  // can mend (no window manager runs) says it, once.
  virtual void foundNoWindow() const {}
};

}  // namespace orlune::platform
