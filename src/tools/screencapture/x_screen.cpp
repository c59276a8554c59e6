/*
 * Asks the X server, over one xcb connection, for what a capture needs: the root window's size,
 * the pixels of a rectangle of it, and the windows on screen with their frames and titles. Every
 * method sends its request and waits for the reply at once. The replies come from malloc and are
 * freed by Reply, except the image reply, whose memory the returned QImage keeps. shownWindows
 * prefers the window manager's stacking list, filtered by state, desktop and type, and falls back
 * to the root's children. Both paths turn a window into a rectangle with frameOf, which climbs to
 * the root's child with topLevelOf and checks that the window can be seen.
 */
#include "tools/screencapture/x_screen.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <memory>

#include "platform/x11/x11_client_list.h"

namespace orlune::screencapture {
namespace {

// xcb hands out each reply from malloc, so it must be released with free and not with delete.
template <class T>
struct FreeReply {
  void operator()(T* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply<T>>;

}  // namespace

XScreen::XScreen(xcb_connection_t* connection, xcb_window_t root)
    : connection_(connection), root_(root) {}

QRect XScreen::bounds() const {
  // A missing reply (an error or a lost connection) gives an empty QRect; the root's origin is
  // always 0,0.
  Reply<xcb_get_geometry_reply_t> g(
      xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, root_), nullptr));
  return g ? QRect(0, 0, g->width, g->height) : QRect();
}

QImage XScreen::grab(const QRect& rect) const {
  // An empty rectangle would ask for a zero-sized image, so none is requested.
  if (rect.isEmpty()) return {};
  // The plane mask of all ones asks for every bit plane, and ZPixmap gives packed pixels rather
  // than separate planes.
  auto* reply = xcb_get_image_reply(
      connection_,
      xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<std::int16_t>(rect.x()),
                    static_cast<std::int16_t>(rect.y()), static_cast<std::uint16_t>(rect.width()),
                    static_cast<std::uint16_t>(rect.height()), ~0u),
      nullptr);
  if (!reply) return {};
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  // Finds how many bits the server stores per pixel at the reply's depth; it stays 0 when no
  // listed format has that depth, which the check below refuses.
  int bitsPerPixel = 0;
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
    if (it.data->depth == reply->depth) bitsPerPixel = it.data->bits_per_pixel;
  const auto length = static_cast<qsizetype>(xcb_get_image_data_length(reply));
  // Rows are taken as tightly packed 32-bit pixels, so a rectangle 100 pixels wide has 400 bytes
  // per row.
  const qsizetype bytesPerLine = qsizetype{rect.width()} * 4;
  // 32 bits per pixel in the server's byte order: 0xAARRGGBB words, as Qt's RGB32 is.
  const bool serverLsb = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
  const bool hostLsb = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
  // Refused are: pixels that are not 32 bits, depths other than 24 or 32, a server byte order
  // unlike the host's (every word would be byte-swapped), and data too short for the rows, as when
  // 100 by 50 pixels need 20000 bytes.
  if (bitsPerPixel != 32 || (reply->depth != 24 && reply->depth != 32) || serverLsb != hostLsb ||
      length < bytesPerLine * rect.height()) {
    // No QImage takes this reply, so it is freed here.
    std::free(reply);
    return {};
  }
  // The picture keeps the reply's memory: no copy of the pixels.
  return QImage(xcb_get_image_data(reply), rect.width(), rect.height(), bytesPerLine,
                QImage::Format_RGB32, [](void* r) { std::free(r); }, reply);
}

// only_if_exists is 0, so the server creates an unknown name; NONE comes back only when no reply
// arrives.
xcb_atom_t XScreen::atom(const char* name) const {
  Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
      nullptr));
  return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::optional<std::vector<std::uint32_t>> XScreen::cardinals(xcb_window_t window,
                                                             xcb_atom_t property,
                                                             xcb_atom_t type) const {
  // Reads up to 65536 32-bit values without deleting the property.
  Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, window, property, type, 0, 1 << 16), nullptr));
  // An absent property comes back with type None and is refused here like a property of another
  // type or format.
  if (!r || r->type != type || r->format != 32) return std::nullopt;
  const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
  // The value length is in bytes, so 12 bytes make three 32-bit values.
  return std::vector<std::uint32_t>(v, v + xcb_get_property_value_length(r.get()) / 4);
}

std::string XScreen::title(xcb_window_t window) const {
  // The UTF-8 EWMH name is tried first, then WM_NAME of any type; the first non-empty 8-bit value
  // wins, and neither gives an empty string.
  for (auto [property, type] : {std::pair{atom("_NET_WM_NAME"), atom("UTF8_STRING")},
                                std::pair{xcb_atom_t{XCB_ATOM_WM_NAME}, xcb_atom_t{XCB_GET_PROPERTY_TYPE_ANY}}}) {
    Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, property, type, 0, 1024), nullptr));
    if (!r || r->format != 8 || xcb_get_property_value_length(r.get()) == 0) continue;
    return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
  }
  return {};
}

xcb_window_t XScreen::topLevelOf(xcb_window_t window) const {
  // A window manager puts each client into a frame of its own, a child of the root.
  for (int depth = 0; depth < 32 && window != root_; ++depth) {
    Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
    // A window gone from the server fails the query, and no top level is reported.
    if (!tree) return XCB_NONE;
    if (tree->parent == root_) return window;
    window = tree->parent;
  }
  return XCB_NONE;
}

bool XScreen::viewable(xcb_window_t window, bool* overrideRedirect) const {
  Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(
      connection_, xcb_get_window_attributes(connection_, window), nullptr));
  // Set to false when no attributes come back.
  if (overrideRedirect) *overrideRedirect = a && a->override_redirect;
  return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::optional<QRect> XScreen::frameOf(xcb_window_t window) const {
  xcb_window_t frame = topLevelOf(window);
  // Both the frame and the client must be viewable, so a client unmapped inside a still-mapped
  // frame is left out.
  if (frame == XCB_NONE || !viewable(frame) || !viewable(window)) return std::nullopt;
  Reply<xcb_get_geometry_reply_t> g(
      xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, frame), nullptr));
  if (!g) return std::nullopt;
  // The frame's position on the root is that of its border's outer corner.
  const int border = g->border_width;
  // The geometry's size excludes the border: a frame 800 by 600 with a 2-pixel border at 10,20
  // gives QRect(10, 20, 804, 604).
  return QRect(g->x, g->y, g->width + 2 * border, g->height + 2 * border);
}

std::vector<ShownWindow> XScreen::shownWindows() const {
  std::vector<ShownWindow> shown;
  auto add = [&](xcb_window_t w) {
    // Windows whose frame cannot be found are dropped silently.
    if (auto frame = frameOf(w)) shown.push_back({w, *frame, title(w)});
  };
  const xcb_atom_t stacking = atom("_NET_CLIENT_LIST_STACKING");
  // When the root carries the stacking list, the window manager's view is used and the walk of the
  // tree below is never reached.
  if (auto clients = platform::x11::readClientList(connection_, root_, stacking); clients.present) {
    const xcb_atom_t state = atom("_NET_WM_STATE"), hidden = atom("_NET_WM_STATE_HIDDEN");
    const xcb_atom_t onDesktop = atom("_NET_WM_DESKTOP");
    const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE"),
                     desktopType = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
    auto current = cardinals(root_, atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
    // A root without a readable current desktop counts as desktop 0.
    const std::uint32_t desktop = current && !current->empty() ? current->front() : 0;
    // Bottom to top in the list; front to back here.
    for (auto it = clients.windows.rbegin(); it != clients.windows.rend(); ++it) {
      auto states = cardinals(*it, state, XCB_ATOM_ATOM);
      if (states && std::find(states->begin(), states->end(), hidden) != states->end()) continue;
      auto d = cardinals(*it, onDesktop, XCB_ATOM_CARDINAL);
      // 0xFFFFFFFF is EWMH's value for a window on all desktops; a window without the property is
      // kept.
      if (d && !d->empty() && d->front() != desktop && d->front() != 0xFFFFFFFFu) continue;
      auto types = cardinals(*it, type, XCB_ATOM_ATOM);
      if (types && std::find(types->begin(), types->end(), desktopType) != types->end()) continue;
      add(*it);
    }
    return shown;
  }
  // No stacking list: the root's children come bottom to top, so they are walked from the end to
  // get front to back.
  Reply<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
  if (!tree) return shown;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i) {
    bool overrideRedirect = false;
    // Override-redirect windows are left out, since no window manager places them.
    if (viewable(children[i], &overrideRedirect) && !overrideRedirect) add(children[i]);
  }
  return shown;
}

}  // namespace orlune::screencapture
