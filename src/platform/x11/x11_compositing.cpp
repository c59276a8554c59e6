/*
 * Tracks whether the screen's compositing-manager selection has an owner. The constructor interns
 * the selection atom, asks for the XFixes version and the current owner, subscribes to owner
 * changes and installs a Qt native event filter. nativeEventFilter then updates active_ and calls
 * onChange only when the state flips. Without XFixes the owner is read once.
 */
#include "platform/x11/x11_compositing.h"

#include <xcb/xfixes.h>

#include <QCoreApplication>
#include <cstdlib>
#include <string>

namespace orlune::platform::x11 {

X11Compositing::X11Compositing(X11Connection& connection) : connection_(connection) {
  xcb_connection_t* c = connection_.xcb();
  selection_ = connection_.atom("_NET_WM_CM_S" + std::to_string(connection_.screenNumber()));
  // The extension's version is asked before anything else of it, as it requires; the
  // owner is asked in the same trip.
  const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(c, &xcb_xfixes_id);
  xcb_xfixes_query_version_cookie_t version{};
  if (fixes && fixes->present)
    version = xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION);
  auto owner = xcb_get_selection_owner(c, selection_);
  if (fixes && fixes->present) {
    if (auto* reply = xcb_xfixes_query_version_reply(c, version, nullptr)) {
      std::free(reply);
      fixesEvent_ = fixes->first_event;
      // The request is checked but not awaited; sendWithoutWaiting records its sequence so that an
      // error reply is taken by the connection as its own.
      connection_.sendWithoutWaiting(xcb_xfixes_select_selection_input_checked(
          c, connection_.root(), selection_,
          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE));
      connection_.flush();
    }
  }
  if (auto* reply = xcb_get_selection_owner_reply(c, owner, nullptr)) {
    active_ = reply->owner != XCB_NONE;
    std::free(reply);
  }
  // The filter goes in only when notices can arrive, and installed_ makes the destructor remove it
  // only then.
  if (fixesEvent_ && QCoreApplication::instance()) {
    QCoreApplication::instance()->installNativeEventFilter(this);
    installed_ = true;
  }
}

X11Compositing::~X11Compositing() {
  if (installed_ && QCoreApplication::instance())
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11Compositing::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || !message || !fixesEvent_) return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  // Masking the top bit of response_type lets events that another client sent match as well.
  if ((event->response_type & 0x7f) != fixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY) return false;
  auto* notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
  if (notify->selection != selection_) return false;
  // Window-destroy and client-close notices count as the manager stopping.
  const bool active = notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
                      notify->owner != XCB_NONE;
  if (active != active_) {
    active_ = active;
    if (auto f = onChange) f(active);
  }
  // Qt may watch the same selection for itself.
  return false;
}

}  // namespace orlune::platform::x11
