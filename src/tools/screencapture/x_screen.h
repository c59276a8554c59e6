#pragma once
// The X server's side of a capture: pictures of the root window (every screen at once,
// as shown) and the windows on screen with their frames.

#include <xcb/xcb.h>

#include <QImage>
#include <QRect>
#include <optional>
#include <string>
#include <vector>

#include "tools/screencapture/overlay_layout.h"

namespace orlune::screencapture {

class XScreen {
 public:
  // The connection stays the caller's.
  XScreen(xcb_connection_t* connection, xcb_window_t root);

  // The root window: every screen, in pixels.
  QRect bounds() const;
  // What the screen shows in the rectangle (pixels, inside bounds()); null when the
  // server refuses or uses a pixel format other than 32 bits per pixel.
  QImage grab(const QRect& rect) const;
  // The windows on screen, front to back, with their frames in pixels. With a window
  // manager, its list of clients on the current desktop (desktop windows left out);
  // without one, the mapped top-level windows.
  std::vector<ShownWindow> shownWindows() const;
  // The frame around a window as it lies on screen (the window itself when no window
  // manager framed it); none when the window is unknown or not shown.
  std::optional<QRect> frameOf(xcb_window_t window) const;

 private:
  xcb_atom_t atom(const char* name) const;
  std::optional<std::vector<std::uint32_t>> cardinals(xcb_window_t window, xcb_atom_t property,
                                                      xcb_atom_t type) const;
  std::string title(xcb_window_t window) const;
  xcb_window_t topLevelOf(xcb_window_t window) const;
  bool viewable(xcb_window_t window, bool* overrideRedirect = nullptr) const;

  xcb_connection_t* connection_;
  xcb_window_t root_;
};

}  // namespace orlune::screencapture
