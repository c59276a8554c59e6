#pragma once
// Whether a compositing manager runs on the program's screen: the owner of the
// _NET_WM_CM_S<screen> selection. Its coming and going is followed through the
// XFixes extension's selection notices; without the extension it is read once.

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <functional>

#include "platform/x11/x11_connection.h"

namespace orlune::platform::x11 {

class X11Compositing final : public QAbstractNativeEventFilter {
 public:
  explicit X11Compositing(X11Connection& connection);
  ~X11Compositing() override;
  X11Compositing(const X11Compositing&) = delete;
  X11Compositing& operator=(const X11Compositing&) = delete;

  bool isActive() const { return active_; }
  // Told on the main thread each time a compositing manager starts or stops.
  std::function<void(bool active)> onChange;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  X11Connection& connection_;
  xcb_atom_t selection_ = XCB_NONE;
  std::uint8_t fixesEvent_ = 0;  // 0 without the extension
  bool active_ = false;
  bool installed_ = false;
};

}  // namespace orlune::platform::x11
