#pragma once
// The window manager's lists of the windows it manages (_NET_CLIENT_LIST, and
// _NET_CLIENT_LIST_STACKING bottom to top). Any client may write them, so every reader
// takes them from here, no longer than a server sensibly maps windows.

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace orlune::platform::x11 {

// No server maps more windows than this sensibly; a longer list is cut.
inline constexpr std::uint32_t maxClients = 4096;

struct ClientList {
  std::vector<xcb_window_t> windows;  // the first maxClients at most
  bool present = false;               // the root window has the list
  bool cut = false;                   // it listed more
};

ClientList readClientList(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t property);

}  // namespace orlune::platform::x11
