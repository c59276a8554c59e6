#include "platform/x11/x11_windows.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace orlune::platform::x11 {
namespace {

constexpr auto requestSource = XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER;
// Where the window server's list puts windows that are not applications' own.
constexpr std::int64_t panelLayer = 20;
constexpr std::uint32_t allDesktops = 0xFFFFFFFF;
// How long a window manager may take to restore a maximised window.
constexpr auto restoreWait = std::chrono::milliseconds(150);

int pixels(double points, double scale) {
  return static_cast<int>(std::lround(points * scale));
}

}  // namespace

X11WindowElement::X11WindowElement(X11Connection& connection, xcb_window_t window,
                                   std::weak_ptr<bool> alive)
    : connection_(connection), window_(window), alive_(std::move(alive)) {}

std::optional<std::string> X11WindowElement::role() const {
  X11Connection* x = connection();
  if (!x) return std::nullopt;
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

std::optional<X11WindowElement::Frame> X11WindowElement::readFrame() const {
  X11Connection* x = connection();
  if (!x) return std::nullopt;
  xcb_connection_t* c = x->xcb();
  auto geometryCookie = xcb_get_geometry(c, window_);
  auto originCookie = xcb_translate_coordinates(c, window_, x->root(), 0, 0);
  auto extentsCookie = xcb_ewmh_get_frame_extents(&x->ewmh(), window_);
  auto stateCookie = xcb_ewmh_get_wm_state(&x->ewmh(), window_);
  xcb_generic_error_t* error = nullptr;
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometryCookie, &error);
  std::free(error);
  error = nullptr;
  xcb_translate_coordinates_reply_t* origin =
      xcb_translate_coordinates_reply(c, originCookie, &error);
  std::free(error);
  xcb_ewmh_get_extents_reply_t extents{};
  const bool hasExtents =
      xcb_ewmh_get_frame_extents_reply(&x->ewmh(), extentsCookie, &extents, nullptr);
  xcb_ewmh_get_atoms_reply_t states{};
  const bool hasStates = xcb_ewmh_get_wm_state_reply(&x->ewmh(), stateCookie, &states, nullptr);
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
                         states.atoms[i] == x->ewmh()._NET_WM_STATE_MAXIMIZED_VERT ||
                         states.atoms[i] == x->ewmh()._NET_WM_STATE_MAXIMIZED_HORZ;
  }
  if (hasStates) xcb_ewmh_get_atoms_reply_wipe(&states);
  std::free(geometry);
  std::free(origin);
  return frame;
}

std::optional<Point> X11WindowElement::position() const {
  auto frame = readFrame();
  if (!frame) return std::nullopt;
  const double scale = connection_.scale();
  return Point{(frame->x - static_cast<double>(frame->left)) / scale,
               (frame->y - static_cast<double>(frame->top)) / scale};
}

std::optional<Size> X11WindowElement::size() const {
  auto frame = readFrame();
  if (!frame) return std::nullopt;
  const double scale = connection_.scale();
  return Size{(frame->width + static_cast<double>(frame->left + frame->right)) / scale,
              (frame->height + static_cast<double>(frame->top + frame->bottom)) / scale};
}

std::optional<X11WindowElement::Frame> X11WindowElement::restoredFrame() {
  auto frame = readFrame();
  X11Connection* x = connection();
  if (!frame || !frame->maximized || !x) return frame;
  xcb_ewmh_connection_t& ewmh = x->ewmh();
  x->sendWithoutWaiting(xcb_ewmh_request_change_wm_state(
      &ewmh, x->screenNumber(), window_, XCB_EWMH_WM_STATE_REMOVE,
      ewmh._NET_WM_STATE_MAXIMIZED_VERT, ewmh._NET_WM_STATE_MAXIMIZED_HORZ, requestSource));
  x->flush();
  // A maximised window's decorations differ from a restored one's, and the new frame
  // is worked out with the restored ones: the window manager is given a moment to
  // restore the window and its decorations (each check is a round trip, no sleep).
  const auto deadline = std::chrono::steady_clock::now() + restoreWait;
  auto next = frame;
  while (std::chrono::steady_clock::now() < deadline) {
    next = readFrame();
    if (!next) return next;
    const bool redecorated = next->left != frame->left || next->right != frame->right ||
                             next->top != frame->top || next->bottom != frame->bottom;
    if (!next->maximized && redecorated) break;
  }
  return next;
}

void X11WindowElement::moveResize(std::uint32_t flags, int x, int y, int width, int height) {
  X11Connection* c = connection();
  if (!c) return;
  // Static gravity: the position is the client's own, decorations aside.
  c->sendWithoutWaiting(xcb_ewmh_request_moveresize_window(
      &c->ewmh(), c->screenNumber(), window_, XCB_GRAVITY_STATIC, requestSource,
      static_cast<xcb_ewmh_moveresize_window_opt_flags_t>(flags), static_cast<std::uint32_t>(x),
      static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(std::max(width, 1)),
      static_cast<std::uint32_t>(std::max(height, 1))));
  c->flush();
}

void X11WindowElement::setPosition(Point topLeft) {
  auto frame = restoredFrame();
  if (!frame) return;
  const double scale = connection_.scale();
  moveResize(XCB_EWMH_MOVERESIZE_WINDOW_X | XCB_EWMH_MOVERESIZE_WINDOW_Y,
             pixels(topLeft.x, scale) + static_cast<int>(frame->left),
             pixels(topLeft.y, scale) + static_cast<int>(frame->top), frame->width, frame->height);
}

void X11WindowElement::setSize(Size size) {
  auto frame = restoredFrame();
  if (!frame) return;
  const double scale = connection_.scale();
  moveResize(XCB_EWMH_MOVERESIZE_WINDOW_WIDTH | XCB_EWMH_MOVERESIZE_WINDOW_HEIGHT, frame->x,
             frame->y, pixels(size.width, scale) - static_cast<int>(frame->left + frame->right),
             pixels(size.height, scale) - static_cast<int>(frame->top + frame->bottom));
}

X11Accessibility::X11Accessibility(X11Workspace& workspace) : workspace_(workspace) {}

X11Accessibility::~X11Accessibility() {
  *alive_ = false;
}

AccessibilityElementPtr X11Accessibility::element(xcb_window_t window) const {
  return std::make_shared<X11WindowElement>(workspace_.connection(), window, alive_);
}

AccessibilityElementPtr X11Accessibility::focusedWindow(ProcessID pid) const {
  xcb_window_t active = workspace_.activeWindow();
  auto app = workspace_.applicationOf(active);
  if (!app || app->processIdentifier() != pid) return nullptr;
  return element(active);
}

AccessibilityElementPtr X11Accessibility::mainWindow(ProcessID pid) const {
  for (xcb_window_t w : workspace_.windowsFrontToBack(pid)) {
    auto managed = workspace_.managedWindow(w);
    if (managed && managed->isApplicationWindow) return element(w);
  }
  return nullptr;
}

std::vector<AccessibilityElementPtr> X11Accessibility::windows(ProcessID pid) const {
  std::vector<AccessibilityElementPtr> list;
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
    auto states = x.cardinals(w, ewmh._NET_WM_STATE, XCB_ATOM_ATOM);
    if (!states) continue;  // gone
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
  changes_ = connection_.onRootPropertyChange([this](xcb_atom_t property) {
    if (property == connection_.ewmh()._NET_WORKAREA ||
        property == connection_.ewmh()._NET_CURRENT_DESKTOP)
      rootWorkArea_.reset();
  });
}

std::optional<Rect> X11Screens::workArea(double primaryHeight) const {
  if (!rootWorkArea_) {
    xcb_ewmh_connection_t& ewmh = connection_.ewmh();
    auto current =
        connection_.cardinals(connection_.root(), ewmh._NET_CURRENT_DESKTOP, XCB_ATOM_CARDINAL);
    auto areas = connection_.cardinals(connection_.root(), ewmh._NET_WORKAREA, XCB_ATOM_CARDINAL);
    const std::size_t desktop = current && !current->empty() ? current->front() : 0;
    rootWorkArea_.emplace();
    if (areas && areas->size() >= (desktop + 1) * 4) {
      const auto* a = areas->data() + desktop * 4;
      rootWorkArea_->emplace(std::array<std::uint32_t, 4>{a[0], a[1], a[2], a[3]});
    }
  }
  if (!*rootWorkArea_) return std::nullopt;
  const auto& a = **rootWorkArea_;
  const double scale = connection_.scale();
  const double x = a[0] / scale, y = a[1] / scale, w = a[2] / scale, h = a[3] / scale;
  // Root coordinates run down from the primary display's top; the screens' run up.
  return Rect{x, primaryHeight - y - h, w, h};
}

Screen X11Screens::withWorkArea(Screen screen, const std::optional<Rect>& area) const {
  if (!area) return screen;
  Rect visible = screen.frame.intersection(*area);
  if (!visible.isEmpty()) screen.visibleFrame = visible;
  return screen;
}

std::vector<Screen> X11Screens::screens() const {
  std::vector<Screen> list = base_.screens();
  auto main = base_.mainScreen();
  auto area = workArea(main ? main->frame.height() : 0);
  for (Screen& s : list) s = withWorkArea(s, area);
  return list;
}

std::optional<Screen> X11Screens::mainScreen() const {
  auto main = base_.mainScreen();
  if (!main) return main;
  return withWorkArea(*main, workArea(main->frame.height()));
}

}  // namespace orlune::platform::x11
