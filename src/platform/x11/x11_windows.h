#pragma once
// Other applications' windows on an X11 desktop: the accessibility service over the
// window manager's protocol (EWMH), the on-screen window list, and the screens with
// the work area the window manager leaves free of panels. Positions and sizes are of
// the window's frame, decorations included, in the accessibility service's points.

#include <xcb/xcb.h>

#include <array>
#include <map>

#include "platform/accessibility.h"
#include "platform/dispatch.h"
#include "platform/screens.h"
#include "platform/window_list.h"
#include "platform/x11/x11_workspace.h"

namespace orlune::platform::x11 {

// Moves and resizes other applications' windows: through the window manager when it
// takes such requests, else by a plain configure request of the window. A maximised
// window is restored first, and its new frame waits for the window manager to say it
// is restored (bounded), never blocking the main thread.
class X11WindowMover {
 public:
  X11WindowMover(X11Connection& connection, Dispatch& dispatch);
  X11WindowMover(const X11WindowMover&) = delete;
  X11WindowMover& operator=(const X11WindowMover&) = delete;

  struct Frame {
    int x = 0, y = 0, width = 0, height = 0;                 // the client, in root pixels
    std::uint32_t left = 0, right = 0, top = 0, bottom = 0;  // decorations
    bool maximized = false;
  };
  // Absent when the window is gone.
  std::optional<Frame> readFrame(xcb_window_t window);
  // The frame's top-left corner and size (decorations included), in points; either
  // may be absent and keeps what the window has.
  void request(xcb_window_t window, std::optional<Point> topLeft, std::optional<Size> size);
  X11Connection& connection() { return connection_; }

 private:
  // A frame and, when asked, what the window manager takes: one round trip.
  struct Reading {
    std::optional<Frame> frame;
    bool managed = false;          // a window manager runs
    bool movesAndResizes = false;  // and takes _NET_MOVERESIZE_WINDOW
  };
  Reading read(xcb_window_t window, bool withManager);
  struct Pending {
    std::optional<Point> topLeft;
    std::optional<Size> size;
    Frame maximized;
    std::shared_ptr<WorkItem> deadline;
  };
  void apply(xcb_window_t window, const Pending& wanted, const Reading& now);
  void propertyChanged(xcb_window_t window, xcb_atom_t property);
  void finish(xcb_window_t window);
  // x and y are the frame's top-left corner; width and height the client's.
  void send(xcb_window_t window, const Reading& now, std::uint32_t flags, int x, int y, int width,
            int height);

  X11Connection& connection_;
  Dispatch& dispatch_;
  std::map<xcb_window_t, Pending> pending_;
  Subscription properties_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// One managed window. A window that closes turns into an element that reads nothing
// and whose requests do nothing.
class X11WindowElement final : public AccessibilityElement {
 public:
  X11WindowElement(xcb_window_t window, std::weak_ptr<X11WindowMover> mover);

  xcb_window_t window() const { return window_; }
  std::optional<std::string> role() const override;
  std::optional<Point> position() const override;
  std::optional<Size> size() const override;
  // One read for both.
  std::optional<Frame> frame() const override;
  // A maximised window is restored first, so that it takes the new frame.
  void setPosition(Point topLeft) override;
  void setSize(Size size) override;
  // One request for both.
  void setFrame(Point topLeft, Size size) override;

 private:
  std::shared_ptr<X11WindowMover> mover() const { return mover_.lock(); }
  xcb_window_t window_;
  std::weak_ptr<X11WindowMover> mover_;
};

class X11Accessibility final : public Accessibility {
 public:
  X11Accessibility(X11Workspace& workspace, Dispatch& dispatch);
  // The desktop asks no permission to arrange windows.
  bool isProcessTrusted() const override { return true; }
  bool promptForTrust() override { return true; }
  // The active window when it belongs to the process.
  AccessibilityElementPtr focusedWindow(ProcessID pid) const override;
  // The process's front-most application window.
  AccessibilityElementPtr mainWindow(ProcessID pid) const override;
  // Front to back.
  std::vector<AccessibilityElementPtr> windows(ProcessID pid) const override;
  // Without a window manager nothing lists or activates windows: said once each time
  // the window manager is found gone.
  void foundNoWindow() const override;

 private:
  AccessibilityElementPtr element(xcb_window_t window) const;
  // Whether a window manager runs, asked anew for each window command, since one may end
  // or start at any time. One that comes back after the person was told none runs is
  // said once.
  bool windowManagerRuns() const;
  X11Workspace& workspace_;
  std::shared_ptr<X11WindowMover> mover_;
  mutable bool toldNoWindowManager_ = false;
};

class X11WindowList final : public WindowList {
 public:
  explicit X11WindowList(X11Workspace& workspace) : workspace_(workspace) {}
  // The managed windows on the current desktop that are not minimised, front to back.
  std::optional<std::vector<Dictionary>> onScreenWindows() const override;

 private:
  X11Workspace& workspace_;
};

// The screens as the X server has them (its Xinerama heads, which Qt may not all
// report), each with the visible frame that the panels' struts on it leave free (read
// again after the root window tells of a change).
class X11Screens final : public Screens {
 public:
  X11Screens(X11Connection& connection, Screens& base);
  std::vector<Screen> screens() const override;
  std::optional<Screen> mainScreen() const override;
  Point mouseLocation() const override { return base_.mouseLocation(); }

  // Root pixels: x, y, width, height.
  using Box = std::array<int, 4>;
  // What the panels' struts (left, right, top, bottom and the start and end of each,
  // as _NET_WM_STRUT_PARTIAL has them) leave of each head of a root of the given size.
  static std::vector<Box> visibleAreas(const std::vector<Box>& heads,
                                       const std::vector<std::array<std::uint32_t, 12>>& struts,
                                       int rootWidth, int rootHeight);

 private:
  struct Layout {
    std::vector<Screen> base;  // what it was worked out from
    std::vector<Screen> screens;
    std::optional<Screen> main;
  };
  const Layout& layout() const;
  std::vector<Box> heads() const;
  std::vector<std::array<std::uint32_t, 12>> struts() const;
  X11Connection& connection_;
  Screens& base_;
  mutable std::optional<Layout> layout_;
  mutable bool strutsChanged_ = true;
  Subscription changes_;
};

}  // namespace orlune::platform::x11
