#include "platform/x11/x11_selection_reader.h"

#include <QCoreApplication>
#include <cstdlib>

namespace orlune::platform::x11 {
namespace {

// Larger answers are no hint or mark: not read.
constexpr std::uint32_t maxWords = 1024;

}  // namespace

X11SelectionReader::X11SelectionReader(X11Connection& connection, Dispatch& dispatch)
    : connection_(connection), dispatch_(dispatch) {
  if (QCoreApplication::instance()) {
    QCoreApplication::instance()->installNativeEventFilter(this);
    installed_ = true;
  }
}

X11SelectionReader::~X11SelectionReader() {
  if (installed_ && QCoreApplication::instance())
    QCoreApplication::instance()->removeNativeEventFilter(this);
  for (auto& [window, pending] : pending_) {
    pending.deadline->cancel();
    connection_.sendWithoutWaiting(xcb_destroy_window(connection_.xcb(), window));
  }
  connection_.flush();
}

void X11SelectionReader::readClipboard(std::string_view format, Answer answer) {
  xcb_connection_t* c = connection_.xcb();
  const xcb_window_t window = xcb_generate_id(c);
  connection_.sendWithoutWaiting(xcb_create_window(c, 0, window, connection_.root(), 0, 0, 1, 1, 0,
                                                   XCB_WINDOW_CLASS_INPUT_ONLY,
                                                   XCB_COPY_FROM_PARENT, 0, nullptr));
  const xcb_atom_t property = connection_.atom("ORLUNE_SELECTION");
  connection_.sendWithoutWaiting(xcb_convert_selection(
      c, window, connection_.atom("CLIPBOARD"), connection_.atom(format), property,
      XCB_CURRENT_TIME));
  connection_.flush();
  auto deadline = dispatch_.asyncAfter(timeout, [this, window, alive = std::weak_ptr(alive_)] {
    if (!alive.expired()) finish(window, std::nullopt);
  });
  pending_.emplace(window, Pending{std::move(answer), std::move(deadline)});
}

bool X11SelectionReader::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || !message) return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
  auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
  if (!pending_.count(notify->requestor)) return false;
  std::optional<std::string> bytes;
  if (notify->property != XCB_NONE) {
    xcb_connection_t* c = connection_.xcb();
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c,
        xcb_get_property(c, 1, notify->requestor, notify->property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                         maxWords),
        &error);
    std::free(error);
    // Sent in pieces (INCR) or longer than any hint: not read.
    if (reply && reply->type != XCB_NONE && reply->type != connection_.atom("INCR") &&
        reply->bytes_after == 0) {
      const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply));
      bytes.emplace(static_cast<const char*>(xcb_get_property_value(reply)), length);
    }
    std::free(reply);
  }
  finish(notify->requestor, std::move(bytes));
  return true;
}

void X11SelectionReader::finish(xcb_window_t window, std::optional<std::string> bytes) {
  auto it = pending_.find(window);
  if (it == pending_.end()) return;
  Pending pending = std::move(it->second);
  pending_.erase(it);
  pending.deadline->cancel();
  connection_.sendWithoutWaiting(xcb_destroy_window(connection_.xcb(), window));
  connection_.flush();
  if (pending.answer) pending.answer(std::move(bytes));
}

}  // namespace orlune::platform::x11
