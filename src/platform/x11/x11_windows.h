#pragma once
// Other applications' windows on an X11 desktop: the accessibility service over the
// window manager's protocol (EWMH), the on-screen window list, and the screens with
// the work area the window manager leaves free of panels. Positions and sizes are of
// the window's frame, decorations included, in the accessibility service's points.

#include <xcb/xcb.h>

#include <array>

#include "platform/accessibility.h"
#include "platform/screens.h"
#include "platform/window_list.h"
#include "platform/x11/x11_workspace.h"

namespace orlune::platform::x11 {

// One managed window. A window that closes turns into an element that reads nothing
// and whose requests do nothing.
class X11WindowElement final : public AccessibilityElement {
 public:
  X11WindowElement(X11Connection& connection, xcb_window_t window, std::weak_ptr<bool> alive);

  xcb_window_t window() const { return window_; }
  std::optional<std::string> role() const override;
  std::optional<Point> position() const override;
  std::optional<Size> size() const override;
  // A maximised window is restored first, so that it takes the new frame.
  void setPosition(Point topLeft) override;
  void setSize(Size size) override;

 private:
  struct Frame {
    int x = 0, y = 0, width = 0, height = 0;                 // the client, in root pixels
    std::uint32_t left = 0, right = 0, top = 0, bottom = 0;  // decorations
    bool maximized = false;
  };
  std::optional<Frame> readFrame() const;
  // The frame to work a new one out from: that of the restored window when it was
  // maximised.
  std::optional<Frame> restoredFrame();
  void moveResize(std::uint32_t flags, int x, int y, int width, int height);
  X11Connection* connection() const { return alive_.expired() ? nullptr : &connection_; }

  X11Connection& connection_;
  xcb_window_t window_;
  std::weak_ptr<bool> alive_;
};

class X11Accessibility final : public Accessibility {
 public:
  explicit X11Accessibility(X11Workspace& workspace);
  ~X11Accessibility() override;
  // The desktop asks no permission to arrange windows.
  bool isProcessTrusted() const override { return true; }
  bool promptForTrust() override { return true; }
  // The active window when it belongs to the process.
  AccessibilityElementPtr focusedWindow(ProcessID pid) const override;
  // The process's front-most application window.
  AccessibilityElementPtr mainWindow(ProcessID pid) const override;
  // Front to back.
  std::vector<AccessibilityElementPtr> windows(ProcessID pid) const override;

 private:
  AccessibilityElementPtr element(xcb_window_t window) const;
  X11Workspace& workspace_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class X11WindowList final : public WindowList {
 public:
  explicit X11WindowList(X11Workspace& workspace) : workspace_(workspace) {}
  // The managed windows on the current desktop that are not minimised, front to back.
  std::optional<std::vector<Dictionary>> onScreenWindows() const override;

 private:
  X11Workspace& workspace_;
};

// The screens as Qt sees them, with each visible frame cut to the window manager's
// work area (read again after the root window tells of a change).
class X11Screens final : public Screens {
 public:
  X11Screens(X11Connection& connection, Screens& base);
  std::vector<Screen> screens() const override;
  std::optional<Screen> mainScreen() const override;
  Point mouseLocation() const override { return base_.mouseLocation(); }

 private:
  Screen withWorkArea(Screen screen, const std::optional<Rect>& workArea) const;
  std::optional<Rect> workArea(double primaryHeight) const;
  X11Connection& connection_;
  Screens& base_;
  // The work area in root pixels (x, y, width, height), absent when the window
  // manager names none; read when first needed after a change.
  mutable std::optional<std::optional<std::array<std::uint32_t, 4>>> rootWorkArea_;
  Subscription changes_;
};

}  // namespace orlune::platform::x11
