#include "platform/x11/x11_windows.h"

#include <xcb/xinerama.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/feedback.h"
#include "platform/services.h"

namespace orlune::platform::x11 {
namespace {

constexpr auto requestSource = XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER;
// Where the window server's list puts windows that are not applications' own.
constexpr std::int64_t panelLayer = 20;
constexpr std::uint32_t allDesktops = 0xFFFFFFFF;
// How long a window manager may take to restore a maximised window, in seconds; the
// move waits without holding up the main thread, so a busy window manager gets time.
constexpr double restoreWait = 0.5;
// The pixel gravity bit of WM_NORMAL_HINTS and where its gravity lies.
constexpr std::uint32_t windowGravityFlag = 1u << 9;
constexpr std::size_t windowGravityWord = 17;

int pixels(double points, double scale) {
  return static_cast<int>(std::lround(points * scale));
}

bool exists(X11Connection& x, xcb_window_t window) {
  xcb_generic_error_t* error = nullptr;
  xcb_get_geometry_reply_t* reply =
      xcb_get_geometry_reply(x.xcb(), xcb_get_geometry(x.xcb(), window), &error);
  std::free(error);
  const bool found = reply != nullptr;
  std::free(reply);
  return found;
}

// Where the window's gravity puts its reference point, as fractions of the width and
// height (0 is the left or top edge); negative for static gravity, whose reference is
// the client itself.
std::pair<double, double> gravityFactors(X11Connection& x, xcb_window_t window) {
  std::uint32_t gravity = XCB_GRAVITY_NORTH_WEST;
  auto hints = x.cardinals(window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
  if (hints && hints->size() > windowGravityWord && ((*hints)[0] & windowGravityFlag))
    gravity = (*hints)[windowGravityWord];
  switch (gravity) {
    case XCB_GRAVITY_STATIC:
      return {-1, -1};
    case XCB_GRAVITY_NORTH:
      return {0.5, 0};
    case XCB_GRAVITY_NORTH_EAST:
      return {1, 0};
    case XCB_GRAVITY_WEST:
      return {0, 0.5};
    case XCB_GRAVITY_CENTER:
      return {0.5, 0.5};
    case XCB_GRAVITY_EAST:
      return {1, 0.5};
    case XCB_GRAVITY_SOUTH_WEST:
      return {0, 1};
    case XCB_GRAVITY_SOUTH:
      return {0.5, 1};
    case XCB_GRAVITY_SOUTH_EAST:
      return {1, 1};
    default:
      return {0, 0};
  }
}

}  // namespace

X11WindowMover::X11WindowMover(X11Connection& connection, Dispatch& dispatch)
    : connection_(connection), dispatch_(dispatch) {
  properties_ = connection_.onWindowPropertyChange(
      [this](xcb_window_t window, xcb_atom_t property) { propertyChanged(window, property); });
}

std::optional<X11WindowMover::Frame> X11WindowMover::readFrame(xcb_window_t window) {
  return read(window, false).frame;
}

X11WindowMover::Reading X11WindowMover::read(xcb_window_t window, bool withManager) {
  X11Connection& x = connection_;
  xcb_connection_t* c = x.xcb();
  // Every question is asked before any answer is read: one round trip in all.
  auto geometryCookie = xcb_get_geometry(c, window);
  auto originCookie = xcb_translate_coordinates(c, window, x.root(), 0, 0);
  auto extentsCookie = xcb_ewmh_get_frame_extents(&x.ewmh(), window);
  auto stateCookie = xcb_ewmh_get_wm_state(&x.ewmh(), window);
  xcb_get_property_cookie_t checkCookie{}, supportedCookie{};
  if (withManager) {
    checkCookie = xcb_ewmh_get_supporting_wm_check(&x.ewmh(), x.root());
    supportedCookie = xcb_ewmh_get_supported(&x.ewmh(), x.screenNumber());
  }
  // Every reply is read with an error pointer: the error of a window that just closed
  // is an answer here, not something for the toolkit's log.
  xcb_generic_error_t* error = nullptr;
  auto take = [&error] {
    std::free(error);
    error = nullptr;
  };
  Reading reading;
  if (withManager) {
    xcb_window_t child = XCB_NONE;
    reading.managed =
        xcb_ewmh_get_supporting_wm_check_reply(&x.ewmh(), checkCookie, &child, &error) &&
        child != XCB_NONE;
    take();
    xcb_ewmh_get_atoms_reply_t supported{};
    if (xcb_ewmh_get_supported_reply(&x.ewmh(), supportedCookie, &supported, &error)) {
      reading.movesAndResizes =
          std::find(supported.atoms, supported.atoms + supported.atoms_len,
                    x.ewmh()._NET_MOVERESIZE_WINDOW) != supported.atoms + supported.atoms_len;
      xcb_ewmh_get_atoms_reply_wipe(&supported);
    }
    take();
  }
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometryCookie, &error);
  take();
  xcb_translate_coordinates_reply_t* origin =
      xcb_translate_coordinates_reply(c, originCookie, &error);
  take();
  xcb_ewmh_get_extents_reply_t extents{};
  const bool hasExtents =
      xcb_ewmh_get_frame_extents_reply(&x.ewmh(), extentsCookie, &extents, &error);
  take();
  xcb_ewmh_get_atoms_reply_t states{};
  const bool hasStates = xcb_ewmh_get_wm_state_reply(&x.ewmh(), stateCookie, &states, &error);
  take();
  std::optional<Frame> frame;
  if (geometry && origin) {
    frame = Frame{origin->dst_x, origin->dst_y, geometry->width, geometry->height};
    if (hasExtents) {
      frame->left = extents.left;
      frame->right = extents.right;
      frame->top = extents.top;
      frame->bottom = extents.bottom;
    }
    for (std::uint32_t i = 0; hasStates && i < states.atoms_len; ++i)
      frame->maximized = frame->maximized ||
                         states.atoms[i] == x.ewmh()._NET_WM_STATE_MAXIMIZED_VERT ||
                         states.atoms[i] == x.ewmh()._NET_WM_STATE_MAXIMIZED_HORZ;
  }
  if (hasStates) xcb_ewmh_get_atoms_reply_wipe(&states);
  std::free(geometry);
  std::free(origin);
  reading.frame = frame;
  return reading;
}

void X11WindowMover::request(xcb_window_t window, std::optional<Point> topLeft,
                             std::optional<Size> size) {
  if (auto it = pending_.find(window); it != pending_.end()) {
    // Still waiting for the restore: the latest of each wins.
    if (topLeft) it->second.topLeft = topLeft;
    if (size) it->second.size = size;
    return;
  }
  Reading now = read(window, true);
  if (!now.frame) return;
  Pending wanted{topLeft, size, *now.frame, nullptr};
  if (!now.frame->maximized || !now.managed) return apply(window, wanted, now);

  // A maximised window's decorations differ from a restored one's, and the new frame
  // is worked out with the restored ones: it waits until the window manager has
  // restored the window, or for a moment at most.
  xcb_connection_t* c = connection_.xcb();
  xcb_generic_error_t* error = nullptr;
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), &error);
  std::free(error);
  if (!attributes) return;
  const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
  std::free(attributes);
  connection_.sendWithoutWaiting(
      xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask));
  xcb_ewmh_connection_t& ewmh = connection_.ewmh();
  connection_.sendWithoutWaiting(xcb_ewmh_request_change_wm_state(
      &ewmh, connection_.screenNumber(), window, XCB_EWMH_WM_STATE_REMOVE,
      ewmh._NET_WM_STATE_MAXIMIZED_VERT, ewmh._NET_WM_STATE_MAXIMIZED_HORZ, requestSource));
  connection_.flush();
  wanted.deadline = dispatch_.asyncAfter(
      restoreWait, [this, window, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired()) finish(window);
      });
  pending_.emplace(window, std::move(wanted));
}

void X11WindowMover::propertyChanged(xcb_window_t window, xcb_atom_t property) {
  auto it = pending_.find(window);
  if (it == pending_.end()) return;
  if (property != connection_.ewmh()._NET_WM_STATE &&
      property != connection_.ewmh()._NET_FRAME_EXTENTS)
    return;
  auto now = readFrame(window);
  if (!now) return finish(window);
  const Frame& before = it->second.maximized;
  const bool redecorated = now->left != before.left || now->right != before.right ||
                           now->top != before.top || now->bottom != before.bottom;
  if (!now->maximized && redecorated) finish(window);
}

void X11WindowMover::finish(xcb_window_t window) {
  auto it = pending_.find(window);
  if (it == pending_.end()) return;
  Pending wanted = std::move(it->second);
  pending_.erase(it);
  if (wanted.deadline) wanted.deadline->cancel();
  apply(window, wanted, read(window, true));
}

void X11WindowMover::apply(xcb_window_t window, const Pending& wanted, const Reading& now) {
  if (!now.frame) return;
  const Frame& frame = *now.frame;
  const double scale = connection_.scale();
  std::uint32_t flags = 0;
  // The frame's top-left corner, and the client's size inside the decorations.
  int x = frame.x - static_cast<int>(frame.left), y = frame.y - static_cast<int>(frame.top);
  int width = frame.width, height = frame.height;
  if (wanted.topLeft) {
    flags |= XCB_EWMH_MOVERESIZE_WINDOW_X | XCB_EWMH_MOVERESIZE_WINDOW_Y;
    x = pixels(wanted.topLeft->x, scale);
    y = pixels(wanted.topLeft->y, scale);
  }
  if (wanted.size) {
    flags |= XCB_EWMH_MOVERESIZE_WINDOW_WIDTH | XCB_EWMH_MOVERESIZE_WINDOW_HEIGHT;
    width = pixels(wanted.size->width, scale) - static_cast<int>(frame.left + frame.right);
    height = pixels(wanted.size->height, scale) - static_cast<int>(frame.top + frame.bottom);
  }
  send(window, now, flags, x, y, std::max(width, 1), std::max(height, 1));
}

void X11WindowMover::send(xcb_window_t window, const Reading& now, std::uint32_t flags, int x,
                          int y, int width, int height) {
  X11Connection& c = connection_;
  const Frame& frame = *now.frame;
  if (now.managed && now.movesAndResizes) {
    // North-west gravity: the position is the frame's own top-left corner, so a window
    // manager that shrinks the client to its size steps keeps that corner where it was
    // asked to be, and position and size go in one request.
    c.sendWithoutWaiting(xcb_ewmh_request_moveresize_window(
        &c.ewmh(), c.screenNumber(), window, XCB_GRAVITY_NORTH_WEST, requestSource,
        static_cast<xcb_ewmh_moveresize_window_opt_flags_t>(flags), static_cast<std::uint32_t>(x),
        static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(width),
        static_cast<std::uint32_t>(height)));
    c.flush();
    return;
  }
  // A plain configure request, which a window manager reads by the window's gravity:
  // the point of the frame that the gravity names goes where that point of the client
  // would be.
  const auto [gx, gy] = gravityFactors(c, window);
  int requestX = x + static_cast<int>(frame.left), requestY = y + static_cast<int>(frame.top);
  if (gx >= 0) {
    requestX = x + static_cast<int>(std::lround(gx * (frame.left + frame.right)));
    requestY = y + static_cast<int>(std::lround(gy * (frame.top + frame.bottom)));
  }
  std::uint16_t mask = 0;
  std::vector<std::uint32_t> values;
  if (flags & XCB_EWMH_MOVERESIZE_WINDOW_X) {
    mask |= XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y;
    values.push_back(static_cast<std::uint32_t>(requestX));
    values.push_back(static_cast<std::uint32_t>(requestY));
  }
  if (flags & XCB_EWMH_MOVERESIZE_WINDOW_WIDTH) {
    mask |= XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
    values.push_back(static_cast<std::uint32_t>(width));
    values.push_back(static_cast<std::uint32_t>(height));
  }
  if (!mask) return;
  c.sendWithoutWaiting(xcb_configure_window(c.xcb(), window, mask, values.data()));
  c.flush();
}

X11WindowElement::X11WindowElement(xcb_window_t window, std::weak_ptr<X11WindowMover> mover)
    : window_(window), mover_(std::move(mover)) {}

std::optional<std::string> X11WindowElement::role() const {
  auto m = mover();
  if (!m) return std::nullopt;
  X11Connection* x = &m->connection();
  xcb_generic_error_t* error = nullptr;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      x->xcb(),
      xcb_get_property(x->xcb(), 0, window_, x->ewmh()._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, 0, 16),
      &error);
  std::free(error);
  if (!reply) return std::nullopt;
  std::string role = windowRole;
  if (reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
    xcb_atom_t type = *static_cast<xcb_atom_t*>(xcb_get_property_value(reply));
    if (type != x->ewmh()._NET_WM_WINDOW_TYPE_NORMAL &&
        type != x->ewmh()._NET_WM_WINDOW_TYPE_DIALOG &&
        type != x->ewmh()._NET_WM_WINDOW_TYPE_UTILITY)
      role = "AXUnknown";
  }
  std::free(reply);
  return role;
}

std::optional<AccessibilityElement::Frame> X11WindowElement::frame() const {
  auto m = mover();
  auto got = m ? m->readFrame(window_) : std::nullopt;
  if (!got) return std::nullopt;
  const double scale = m->connection().scale();
  return Frame{{(got->x - static_cast<double>(got->left)) / scale,
                (got->y - static_cast<double>(got->top)) / scale},
               {(got->width + static_cast<double>(got->left + got->right)) / scale,
                (got->height + static_cast<double>(got->top + got->bottom)) / scale}};
}

std::optional<Point> X11WindowElement::position() const {
  auto m = mover();
  auto got = m ? m->readFrame(window_) : std::nullopt;
  if (!got) return std::nullopt;
  const double scale = m->connection().scale();
  return Point{(got->x - static_cast<double>(got->left)) / scale,
               (got->y - static_cast<double>(got->top)) / scale};
}

std::optional<Size> X11WindowElement::size() const {
  auto m = mover();
  auto got = m ? m->readFrame(window_) : std::nullopt;
  if (!got) return std::nullopt;
  const double scale = m->connection().scale();
  return Size{(got->width + static_cast<double>(got->left + got->right)) / scale,
              (got->height + static_cast<double>(got->top + got->bottom)) / scale};
}

void X11WindowElement::setPosition(Point topLeft) {
  if (auto m = mover()) m->request(window_, topLeft, std::nullopt);
}

void X11WindowElement::setSize(Size size) {
  if (auto m = mover()) m->request(window_, std::nullopt, size);
}

void X11WindowElement::setFrame(Point topLeft, Size size) {
  // The window manager takes both in one request and fits the size at the new place,
  // which is what the size, position and size again of other services come to.
  if (auto m = mover()) m->request(window_, topLeft, size);
}

X11Accessibility::X11Accessibility(X11Workspace& workspace, Dispatch& dispatch)
    : workspace_(workspace),
      mover_(std::make_shared<X11WindowMover>(workspace.connection(), dispatch)) {}

AccessibilityElementPtr X11Accessibility::element(xcb_window_t window) const {
  return std::make_shared<X11WindowElement>(window, mover_);
}

bool X11Accessibility::windowManagerRuns() const {
  const bool runs = workspace_.connection().hasWindowManager();
  if (runs && toldNoWindowManager_) {
    toldNoWindowManager_ = false;
    if (auto* logger = services().logger)
      logger->log(LogLevel::notice, "orlune", "windows",
                  "a window manager runs on this display again");
  }
  return runs;
}

void X11Accessibility::foundNoWindow() const {
  if (toldNoWindowManager_ || windowManagerRuns()) return;
  toldNoWindowManager_ = true;
  if (auto* logger = services().logger)
    logger->log(LogLevel::error, "orlune", "windows",
                "no window manager runs on this display: window commands find no window");
}

// A window manager that ended leaves its active window and its lists on the root, and
// a request sent through them reaches nobody: without one, no window is found.
AccessibilityElementPtr X11Accessibility::focusedWindow(ProcessID pid) const {
  if (!windowManagerRuns()) return nullptr;
  xcb_window_t active = workspace_.activeWindow();
  auto app = workspace_.applicationOf(active);
  if (!app || app->processIdentifier() != pid) return nullptr;
  return element(active);
}

AccessibilityElementPtr X11Accessibility::mainWindow(ProcessID pid) const {
  if (!windowManagerRuns()) return nullptr;
  for (xcb_window_t w : workspace_.windowsFrontToBack(pid)) {
    auto managed = workspace_.managedWindow(w);
    if (managed && managed->isApplicationWindow) return element(w);
  }
  return nullptr;
}

std::vector<AccessibilityElementPtr> X11Accessibility::windows(ProcessID pid) const {
  std::vector<AccessibilityElementPtr> list;
  if (!windowManagerRuns()) return list;
  for (xcb_window_t w : workspace_.windowsFrontToBack(pid)) list.push_back(element(w));
  return list;
}

std::optional<std::vector<Dictionary>> X11WindowList::onScreenWindows() const {
  X11Connection& x = workspace_.connection();
  xcb_ewmh_connection_t& ewmh = x.ewmh();
  auto current = x.cardinals(x.root(), ewmh._NET_CURRENT_DESKTOP, XCB_ATOM_CARDINAL);
  const std::uint32_t desktop = current && !current->empty() ? current->front() : 0;
  std::vector<Dictionary> list;
  for (xcb_window_t w : workspace_.stacking()) {
    auto app = workspace_.applicationOf(w);
    auto managed = workspace_.managedWindow(w);
    if (!app || !managed) continue;
    // A window that never set a state has none; only a window that is gone is left out.
    auto states = x.cardinals(w, ewmh._NET_WM_STATE, XCB_ATOM_ATOM);
    if (!states) {
      if (!exists(x, w)) continue;
      states.emplace();
    }
    if (std::find(states->begin(), states->end(), ewmh._NET_WM_STATE_HIDDEN) != states->end())
      continue;
    auto onDesktop = x.cardinals(w, ewmh._NET_WM_DESKTOP, XCB_ATOM_CARDINAL);
    if (onDesktop && !onDesktop->empty() && onDesktop->front() != desktop &&
        onDesktop->front() != allDesktops)
      continue;
    Dictionary d{{window_info::number, static_cast<std::int64_t>(w)},
                 {window_info::layer, managed->isApplicationWindow ? std::int64_t{0} : panelLayer},
                 {window_info::ownerPID, static_cast<std::int64_t>(app->processIdentifier())}};
    if (auto name = app->localizedName()) d.emplace(window_info::ownerName, *name);
    auto title = x.bytes(w, ewmh._NET_WM_NAME);
    if (!title || title->empty()) title = x.bytes(w, XCB_ATOM_WM_NAME);
    if (title) d.emplace(window_info::name, *title);
    list.push_back(std::move(d));
  }
  return list;
}

X11Screens::X11Screens(X11Connection& connection, Screens& base)
    : connection_(connection), base_(base) {
  // The window manager publishes a new work area whenever a panel's strut changes.
  changes_ = connection_.onRootPropertyChange([this](xcb_atom_t property) {
    xcb_ewmh_connection_t& ewmh = connection_.ewmh();
    if (property == ewmh._NET_WORKAREA || property == ewmh._NET_CLIENT_LIST ||
        property == ewmh._NET_CURRENT_DESKTOP)
      strutsChanged_ = true;
  });
}

std::vector<X11Screens::Box> X11Screens::heads() const {
  std::vector<Box> list;
  xcb_connection_t* c = connection_.xcb();
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_xinerama_id);
  if (!extension || !extension->present) return list;
  xcb_generic_error_t* error = nullptr;
  xcb_xinerama_is_active_reply_t* active =
      xcb_xinerama_is_active_reply(c, xcb_xinerama_is_active(c), &error);
  std::free(error);
  error = nullptr;
  const bool isActive = active && active->state;
  std::free(active);
  if (!isActive) return list;
  xcb_xinerama_query_screens_reply_t* reply =
      xcb_xinerama_query_screens_reply(c, xcb_xinerama_query_screens(c), &error);
  std::free(error);
  if (!reply) return list;
  xcb_xinerama_screen_info_iterator_t it = xcb_xinerama_query_screens_screen_info_iterator(reply);
  for (; it.rem; xcb_xinerama_screen_info_next(&it))
    if (it.data->width > 0 && it.data->height > 0)
      list.push_back(Box{it.data->x_org, it.data->y_org, it.data->width, it.data->height});
  std::free(reply);
  return list;
}

std::vector<std::array<std::uint32_t, 12>> X11Screens::struts() const {
  xcb_ewmh_connection_t& ewmh = connection_.ewmh();
  const std::vector<xcb_window_t> clients = connection_.clientList(ewmh._NET_CLIENT_LIST);
  // All asked at once, then all answered: one round trip for any number of windows.
  struct Asked {
    xcb_get_property_cookie_t partial, whole;
  };
  xcb_connection_t* c = connection_.xcb();
  std::vector<Asked> asked;
  asked.reserve(clients.size());
  for (xcb_window_t w : clients)
    asked.push_back({xcb_get_property(c, 0, w, ewmh._NET_WM_STRUT_PARTIAL, XCB_ATOM_CARDINAL, 0, 12),
                     xcb_get_property(c, 0, w, ewmh._NET_WM_STRUT, XCB_ATOM_CARDINAL, 0, 4)});
  auto read = [c](xcb_get_property_cookie_t cookie) {
    std::vector<std::uint32_t> values;
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, &error);
    std::free(error);
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_CARDINAL) {
      auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
      values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
  };
  std::vector<std::array<std::uint32_t, 12>> list;
  for (const Asked& a : asked) {
    auto partial = read(a.partial);
    auto whole = read(a.whole);
    std::array<std::uint32_t, 12> strut{};
    if (partial.size() == 12) {
      std::copy(partial.begin(), partial.end(), strut.begin());
    } else if (whole.size() == 4) {
      // An edge-long strut: its start and end span the whole edge.
      std::copy(whole.begin(), whole.end(), strut.begin());
      for (std::size_t i = 4; i < 12; i += 2) strut[i + 1] = 0xFFFFFFFF;
    } else {
      continue;
    }
    list.push_back(strut);
  }
  return list;
}

std::vector<X11Screens::Box> X11Screens::visibleAreas(
    const std::vector<Box>& heads, const std::vector<std::array<std::uint32_t, 12>>& struts,
    int rootWidth, int rootHeight) {
  std::vector<Box> areas;
  for (const Box& head : heads) {
    long left = head[0], top = head[1], right = head[0] + head[2], bottom = head[1] + head[3];
    const long headLeft = left, headTop = top, headRight = right, headBottom = bottom;
    for (const auto& s : struts) {
      // Each strut is a band along one edge of the root over a stretch of that edge.
      // It cuts a head it reaches into, but not one it covers whole: such a strut
      // belongs to a panel on a head further in, which the protocol cannot say better.
      auto spans = [](std::uint32_t start, std::uint32_t end, long from, long to) {
        return static_cast<long>(start) < to && static_cast<long>(end) >= from;
      };
      const long l = s[0], r = rootWidth - static_cast<long>(s[1]), t = s[2],
                 b = rootHeight - static_cast<long>(s[3]);
      if (s[0] && l > headLeft && l < headRight && spans(s[4], s[5], headTop, headBottom))
        left = std::max(left, l);
      if (s[1] && r > headLeft && r < headRight && spans(s[6], s[7], headTop, headBottom))
        right = std::min(right, r);
      if (s[2] && t > headTop && t < headBottom && spans(s[8], s[9], headLeft, headRight))
        top = std::max(top, t);
      if (s[3] && b > headTop && b < headBottom && spans(s[10], s[11], headLeft, headRight))
        bottom = std::min(bottom, b);
    }
    if (right <= left || bottom <= top) {
      areas.push_back(head);
    } else {
      areas.push_back(Box{static_cast<int>(left), static_cast<int>(top),
                          static_cast<int>(right - left), static_cast<int>(bottom - top)});
    }
  }
  return areas;
}

const X11Screens::Layout& X11Screens::layout() const {
  std::vector<Screen> base = base_.screens();
  if (layout_ && !strutsChanged_ && layout_->base == base) return *layout_;
  strutsChanged_ = false;
  auto baseMain = base_.mainScreen();
  const double scale = connection_.scale();
  // Root coordinates run down from the primary display's top; the screens' run up.
  const double primaryHeight = baseMain ? baseMain->frame.height() : 0;
  auto toRoot = [&](const Rect& r) {
    return Box{pixels(r.minX(), scale), pixels(primaryHeight - r.maxY(), scale),
               pixels(r.width(), scale), pixels(r.height(), scale)};
  };
  auto fromRoot = [&](const Box& b) {
    return Rect{b[0] / scale, primaryHeight - (b[1] + b[3]) / scale, b[2] / scale, b[3] / scale};
  };

  // The server's heads when it has them, for Qt may report fewer (under Xinerama it
  // sees only the first); each keeps the number of the Qt screen it is.
  std::vector<Box> heads = this->heads();
  std::vector<Screen> list;
  if (heads.empty()) {
    list = base;
    for (const Screen& s : base) heads.push_back(toRoot(s.frame));
  } else {
    for (const Box& head : heads) {
      Screen screen{fromRoot(head), fromRoot(head), 0};
      auto same = std::find_if(base.begin(), base.end(),
                               [&](const Screen& s) { return toRoot(s.frame) == head; });
      if (same != base.end()) {
        screen.displayNumber = same->displayNumber;
      } else {
        // A number that stays the same for the same head across runs.
        std::uint32_t hash = 2166136261u;
        for (int v : head) {
          hash ^= static_cast<std::uint32_t>(v);
          hash *= 16777619u;
        }
        screen.displayNumber = hash == 0 ? 1 : hash;
      }
      list.push_back(screen);
    }
  }
  const xcb_screen_t* root = nullptr;
  for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection_.xcb())); it.rem;
       xcb_screen_next(&it))
    if (it.data->root == connection_.root()) root = it.data;
  const int rootWidth = root ? root->width_in_pixels : 0;
  const int rootHeight = root ? root->height_in_pixels : 0;
  auto visible = visibleAreas(heads, struts(), rootWidth, rootHeight);
  for (std::size_t i = 0; i < list.size(); ++i) list[i].visibleFrame = fromRoot(visible[i]);

  std::optional<Screen> main;
  if (baseMain) {
    for (const Screen& s : list)
      if (s.displayNumber == baseMain->displayNumber) main = s;
  }
  if (!main && !list.empty()) main = list.front();
  layout_ = Layout{std::move(base), std::move(list), std::move(main)};
  return *layout_;
}

std::vector<Screen> X11Screens::screens() const {
  return layout().screens;
}

std::optional<Screen> X11Screens::mainScreen() const {
  return layout().main;
}

}  // namespace orlune::platform::x11
