/*
 * Reads a root window-list property in one request capped at maxClients 32-bit items; a failed
 * request or another type or format gives an empty list that is marked not present.
 */
#include "platform/x11/x11_client_list.h"

#include <cstdlib>

namespace orlune::platform::x11 {

ClientList readClientList(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t property) {
  ClientList list;
  xcb_generic_error_t* error = nullptr;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, root, property, XCB_ATOM_WINDOW, 0, maxClients),
      &error);
  std::free(error);
  if (!reply) return list;
  if (reply->type == XCB_ATOM_WINDOW && reply->format == 32) {
    const auto* data = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    list.windows.assign(data, data + xcb_get_property_value_length(reply) / 4);
    list.present = true;
    // bytes_after counts what the server held back past the cap, so any remainder marks the list
    // as cut.
    list.cut = reply->bytes_after > 0;
  }
  std::free(reply);
  return list;
}

}  // namespace orlune::platform::x11
