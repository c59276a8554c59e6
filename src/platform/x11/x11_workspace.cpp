#include "platform/x11/x11_workspace.h"

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/dispatch.h"
#include "platform/feedback.h"
#include "platform/services.h"
#include "platform/x11/x11_client_list.h"

namespace orlune::platform::x11 {
namespace {

// ICCCM's request to iconify a window, sent to the root window.
constexpr std::uint32_t iconicState = 3;
// Requests on behalf of the person, as a pager or task list makes them: window
// managers honour these without their focus-stealing rules.
constexpr auto requestSource = XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER;
// Icons are drawn at most this large in the program's views (twice 32 points).
constexpr std::uint32_t wantedIconSize = 64;

// WM_CLASS: the instance and the class, each ended by a NUL.
std::pair<std::string, std::string> splitWindowClass(const std::string& value) {
  std::size_t end = value.find('\0');
  std::string instance = value.substr(0, end);
  std::string windowClass;
  if (end != std::string::npos) {
    std::size_t next = value.find('\0', end + 1);
    windowClass = value.substr(end + 1, next == std::string::npos ? next : next - end - 1);
  }
  return {instance, windowClass};
}

// The icon size closest above what the views draw, else the largest.
Image iconFromProperty(const std::vector<std::uint32_t>& data) {
  std::size_t best = data.size();
  std::uint64_t bestWidth = 0;
  for (std::size_t i = 0; i + 2 <= data.size();) {
    std::uint64_t w = data[i], h = data[i + 1];
    if (w > 1024 || h > 1024 || i + 2 + w * h > data.size()) break;
    if (w == 0 || h == 0) {  // an empty icon, which some clients set before a good one
      i += 2 + static_cast<std::size_t>(w * h);
      continue;
    }
    bool better =
        best == data.size() ||
        (bestWidth < wantedIconSize ? w > bestWidth : (w >= wantedIconSize && w < bestWidth));
    if (better) {
      best = i;
      bestWidth = w;
    }
    i += 2 + static_cast<std::size_t>(w * h);
  }
  if (best == data.size()) return {};
  const int w = static_cast<int>(data[best]), h = static_cast<int>(data[best + 1]);
  QImage image(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) line[x] = data[best + 2 + static_cast<std::size_t>(y * w + x)];
  }
  return Image(std::make_shared<QImage>(std::move(image)));
}

// The pixels of a pixmap, as 0xAARRGGBB (opaque) for a colour pixmap of 32 bits per
// pixel, or 1 and 0 per pixel for a bitmap; empty when it cannot be read.
struct Pixels {
  int width = 0, height = 0;
  std::vector<std::uint32_t> values;
};
Pixels readPixmap(xcb_connection_t* c, xcb_pixmap_t pixmap) {
  Pixels out;
  xcb_generic_error_t* error = nullptr;  // a pixmap that is gone is no icon, nor noise
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(c, xcb_get_geometry(c, pixmap), &error);
  std::free(error);
  if (!geometry) return out;
  const int w = geometry->width, h = geometry->height, depth = geometry->depth;
  std::free(geometry);
  if (w <= 0 || h <= 0 || w > 512 || h > 512) return out;
  const xcb_setup_t* setup = xcb_get_setup(c);
  int bitsPerPixel = 0, pad = 32;
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
    if (it.data->depth != depth) continue;
    bitsPerPixel = it.data->bits_per_pixel;
    pad = it.data->scanline_pad;
  }
  if (!(bitsPerPixel == 1 || (bitsPerPixel == 32 && depth >= 24))) return out;
  xcb_get_image_reply_t* image = xcb_get_image_reply(
      c,
      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0, static_cast<std::uint16_t>(w),
                    static_cast<std::uint16_t>(h), ~0u),
      &error);
  std::free(error);
  if (!image) return out;
  const auto* data = xcb_get_image_data(image);
  const std::size_t length = static_cast<std::size_t>(xcb_get_image_data_length(image));
  const std::size_t stride =
      (static_cast<std::size_t>(w) * bitsPerPixel + pad - 1) / pad * (pad / 8);
  if (pad >= 8 && stride * static_cast<std::size_t>(h) <= length) {
    out.width = w;
    out.height = h;
    out.values.resize(static_cast<std::size_t>(w) * h);
    const bool lsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    const bool bitLsbFirst = setup->bitmap_format_bit_order == XCB_IMAGE_ORDER_LSB_FIRST;
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* line = data + stride * static_cast<std::size_t>(y);
      for (int x = 0; x < w; ++x) {
        std::uint32_t v;
        if (bitsPerPixel == 1) {
          const std::uint8_t byte = line[x / 8];
          v = (bitLsbFirst ? byte >> (x % 8) : byte >> (7 - x % 8)) & 1u;
        } else {
          const std::uint8_t* p = line + 4 * static_cast<std::size_t>(x);
          v = lsbFirst ? p[0] | p[1] << 8 | p[2] << 16 : p[3] | p[2] << 8 | p[1] << 16;
          v |= 0xff000000u;
        }
        out.values[static_cast<std::size_t>(y) * w + x] = v;
      }
    }
  }
  std::free(image);
  return out;
}

// The icon pixmap of the window's WM_HINTS with its mask (a bitmap icon is drawn black
// on white); null when there is none.
Image iconFromHints(X11Connection& x, xcb_window_t window) {
  constexpr std::uint32_t iconPixmapHint = 1u << 2, iconMaskHint = 1u << 5;
  auto hints = x.cardinals(window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS);
  if (!hints || hints->size() < 8 || !((*hints)[0] & iconPixmapHint) || !(*hints)[3]) return {};
  Pixels icon = readPixmap(x.xcb(), (*hints)[3]);
  if (icon.values.empty()) return {};
  Pixels mask;
  if ((*hints)[0] & iconMaskHint && (*hints)[7]) mask = readPixmap(x.xcb(), (*hints)[7]);
  const bool bitmap =
      std::all_of(icon.values.begin(), icon.values.end(), [](std::uint32_t v) { return v <= 1; });
  QImage image(icon.width, icon.height, QImage::Format_ARGB32);
  for (int y = 0; y < icon.height; ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int px = 0; px < icon.width; ++px) {
      const std::size_t i = static_cast<std::size_t>(y) * icon.width + px;
      std::uint32_t v = icon.values[i];
      if (bitmap) v = v ? 0xff000000u : 0xffffffffu;
      const bool masked = !mask.values.empty() && px < mask.width && y < mask.height &&
                          !mask.values[static_cast<std::size_t>(y) * mask.width + px];
      line[px] = masked ? 0u : v;
    }
  }
  return Image(std::make_shared<QImage>(std::move(image)));
}

// The file the process runs; empty when it is not known.
std::string executableOf(ProcessID pid) {
  if (pid <= 0) return {};
  std::error_code error;
  auto file = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  return error ? std::string() : file.string();
}

}  // namespace

Image windowIcon(X11Connection& x, xcb_window_t window) {
  if (auto data = x.cardinals(window, x.ewmh()._NET_WM_ICON, XCB_ATOM_CARDINAL))
    if (Image icon = iconFromProperty(*data)) return icon;
  return iconFromHints(x, window);
}

DesktopEntryLookup desktopEntryLookup(const ApplicationDirectory& directory) {
  return [&directory](std::string_view windowClass, std::string_view instance,
                      ProcessID pid) -> std::optional<DesktopEntryMatch> {
    auto found = directory.applicationForWindow(windowClass, instance, executableOf(pid));
    if (!found) return std::nullopt;
    return DesktopEntryMatch{found->id, found->name, found->path, directory.icon(*found)};
  };
}

class X11Application final : public RunningApplication {
 public:
  X11Application(const X11Workspace& workspace, std::weak_ptr<bool> alive, ProcessID pid,
                 std::string instance, std::string windowClass,
                 std::optional<DesktopEntryMatch> entry)
      : workspace_(workspace),
        alive_(std::move(alive)),
        pid_(pid),
        instance_(std::move(instance)),
        class_(std::move(windowClass)),
        entry_(std::move(entry)) {}

  ProcessID processIdentifier() const override { return pid_; }
  const std::string& instance() const { return instance_; }
  const std::string& windowClass() const { return class_; }
  void setEntry(std::optional<DesktopEntryMatch> entry) {
    entry_ = std::move(entry);
    icon_.reset();
  }
  std::optional<std::string> bundleIdentifier() const override {
    if (entry_) return entry_->id;
    if (!class_.empty()) return class_;
    return std::nullopt;
  }
  std::optional<std::string> localizedName() const override {
    if (entry_ && !entry_->name.empty()) return entry_->name;
    if (!class_.empty()) return class_;
    if (!instance_.empty()) return instance_;
    return std::nullopt;
  }
  std::optional<std::string> bundlePath() const override {
    return entry_ ? entry_->path : std::nullopt;
  }
  ActivationPolicy activationPolicy() const override {
    return regular ? ActivationPolicy::regular : ActivationPolicy::accessory;
  }
  Image icon() const override;
  bool isHidden() const override;
  bool isTerminated() const override { return terminated || alive_.expired(); }
  bool isActive() const override;
  bool activate(unsigned options) override;
  bool hide() override;
  bool terminate() override;

  std::vector<xcb_window_t> windows;
  bool regular = false;
  bool terminated = false;

 private:
  // The workspace while it lives; null once it is gone.
  const X11Workspace* workspace() const { return alive_.expired() ? nullptr : &workspace_; }

  const X11Workspace& workspace_;
  std::weak_ptr<bool> alive_;
  ProcessID pid_;
  std::string instance_, class_;
  std::optional<DesktopEntryMatch> entry_;
  mutable std::optional<Image> icon_;
};

Image X11Application::icon() const {
  if (entry_ && !entry_->icon.isNull()) return entry_->icon;
  if (icon_) return *icon_;
  const X11Workspace* ws = workspace();
  if (!ws) return {};
  X11Connection& x = ws->connection();
  // Else none, and the views draw the generic application icon.
  for (xcb_window_t w : windows) {
    icon_ = windowIcon(x, w);
    if (!icon_->isNull()) return *icon_;
  }
  icon_ = Image{};
  return *icon_;
}

bool X11Application::isHidden() const {
  const X11Workspace* ws = workspace();
  if (!ws || windows.empty()) return false;
  X11Connection& x = ws->connection();
  for (xcb_window_t w : windows) {
    auto states = x.cardinals(w, x.ewmh()._NET_WM_STATE, XCB_ATOM_ATOM);
    if (!states ||
        std::find(states->begin(), states->end(), x.ewmh()._NET_WM_STATE_HIDDEN) == states->end())
      return false;
  }
  return true;
}

bool X11Application::isActive() const {
  const X11Workspace* ws = workspace();
  if (!ws) return false;
  xcb_window_t active = ws->activeWindow();
  return std::find(windows.begin(), windows.end(), active) != windows.end();
}

bool X11Application::activate(unsigned options) {
  const X11Workspace* ws = workspace();
  if (!ws || isTerminated() || windows.empty()) return false;
  X11Connection& x = ws->connection();
  xcb_connection_t* c = x.xcb();
  xcb_ewmh_connection_t& ewmh = x.ewmh();
  // The time of the person's key or click that asked for this, so that window managers
  // that keep new windows from stealing the focus take it as theirs.
  const xcb_timestamp_t time = x.lastUserEventTime();
  const xcb_window_t previous = ws->lastActiveWindow();
  auto bringForward = [&](xcb_window_t w) {
    x.sendWithoutWaiting(xcb_ewmh_request_change_active_window(&ewmh, x.screenNumber(), w,
                                                               requestSource, time, previous));
  };
  // Whether each window is still there: the windows are those of the window manager's
  // last list, and one that closed since is no error, only not to be activated.
  std::vector<xcb_get_window_attributes_cookie_t> asked;
  for (xcb_window_t w : windows) asked.push_back(xcb_get_window_attributes(c, w));
  auto stillOpen = [&] {
    std::set<xcb_window_t> open;
    for (std::size_t i = 0; i < windows.size(); ++i) {
      xcb_generic_error_t* error = nullptr;
      xcb_get_window_attributes_reply_t* attributes =
          xcb_get_window_attributes_reply(c, asked[i], &error);
      std::free(error);
      if (!attributes) continue;
      std::free(attributes);
      open.insert(windows[i]);
    }
    return open;
  };

  if (windows.size() == 1) {
    // The one window is asked forward at once, in the same trip as the question: the
    // window manager passes over a request for a window that is gone.
    bringForward(windows.front());
    x.flush();
    return !stillOpen().empty();
  }

  // Several: the stacking is asked in the same trip, and the next of the application's
  // windows comes forward in place of one that closed.
  const auto stackingAsked = xcb_get_property(c, 0, x.root(), ewmh._NET_CLIENT_LIST_STACKING,
                                              XCB_ATOM_WINDOW, 0, maxClients);
  std::vector<xcb_window_t> stacking;
  {
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, stackingAsked, &error);
    std::free(error);
    if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32) {
      auto* data = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
      stacking.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
  }
  const std::set<xcb_window_t> open = stillOpen();
  // Front to back; the front one is the window used most recently.
  std::vector<xcb_window_t> mine;
  for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
    if (open.count(*it)) mine.push_back(*it);
  if (mine.empty()) return false;
  if (options & activateAllWindows) {
    for (auto it = mine.rbegin(); it + 1 != mine.rend(); ++it) bringForward(*it);
  }
  bringForward(mine.front());
  x.flush();
  return true;
}

bool X11Application::hide() {
  const X11Workspace* ws = workspace();
  if (!ws) return false;
  // The window manager may have let windows go since the last event told of it.
  ws->refresh();
  if (isTerminated() || windows.empty()) return false;
  X11Connection& x = ws->connection();
  const xcb_atom_t changeState = x.atom("WM_CHANGE_STATE");
  for (xcb_window_t w : windows) {
    const auto message = clientMessage(w, changeState, {iconicState});
    x.sendWithoutWaiting(
        xcb_send_event(x.xcb(), 0, x.root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message)));
  }
  x.flush();
  return true;
}

bool X11Application::terminate() {
  const X11Workspace* ws = workspace();
  if (!ws) return false;
  // The window manager may have let windows go since the last event told of it.
  ws->refresh();
  if (isTerminated() || windows.empty()) return false;
  X11Connection& x = ws->connection();
  for (xcb_window_t w : windows)
    x.sendWithoutWaiting(xcb_ewmh_request_close_window(&x.ewmh(), x.screenNumber(), w,
                                                       XCB_CURRENT_TIME, requestSource));
  x.flush();
  return true;
}

X11Workspace::X11Workspace(X11Connection& connection, Workspace& own, Dispatch& dispatch)
    : connection_(connection), own_(own), dispatch_(dispatch), center_(dispatch) {
  refresh();
  tellLaunches_ = true;
  lastActiveWindow_ = activeWindow();
  lastActive_ = frontmostApplication();
  properties_ = connection_.onRootPropertyChange([this](xcb_atom_t property) {
    if (property == connection_.ewmh()._NET_CLIENT_LIST) refresh();
    if (property == connection_.ewmh()._NET_ACTIVE_WINDOW) activeWindowChanged();
  });
}

X11Workspace::~X11Workspace() {
  *alive_ = false;
}

void X11Workspace::setDesktopEntryLookup(DesktopEntryLookup lookup) {
  lookup_ = std::move(lookup);
  for (auto& [key, app] : applications_) {
    std::optional<DesktopEntryMatch> entry;
    if (lookup_) entry = lookup_(app->windowClass(), app->instance(), app->processIdentifier());
    app->setEntry(std::move(entry));
  }
}

bool X11Workspace::isOwnWindow(xcb_window_t window) const {
  // Every resource a client makes carries the client's base in its high bits.
  const xcb_setup_t* setup = xcb_get_setup(connection_.xcb());
  return (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

void X11Workspace::postLater(std::string_view name, RunningApplicationPtr app) const {
  dispatch_.async([this, alive = std::weak_ptr<bool>(alive_), name = std::string(name), app] {
    if (!alive.expired()) center_.post(name, this, app);
  });
}

void X11Workspace::refresh() const {
  X11Connection& x = connection_;
  xcb_ewmh_connection_t& ewmh = x.ewmh();
  clientList_ = x.clientList(ewmh._NET_CLIENT_LIST);
  const std::set<xcb_window_t> listed(clientList_.begin(), clientList_.end());
  std::erase_if(notWindows_, [&](xcb_window_t w) { return !listed.count(w); });

  // What a new window says about itself, asked for all new windows at once.
  struct Pending {
    xcb_window_t window;
    xcb_get_property_cookie_t pid, windowClass, type;
  };
  std::vector<Pending> pending;
  for (xcb_window_t w : clientList_) {
    if (windows_.count(w) || notWindows_.count(w)) continue;
    pending.push_back(
        {w, xcb_get_property(x.xcb(), 0, w, ewmh._NET_WM_PID, XCB_ATOM_CARDINAL, 0, 1),
         xcb_get_property(x.xcb(), 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
         xcb_get_property(x.xcb(), 0, w, ewmh._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, 0, 16)});
  }
  for (const Pending& p : pending) {
    ManagedWindow window;
    window.id = p.window;
    window.own = isOwnWindow(p.window);
    bool exists = false;
    auto read = [&](xcb_get_property_cookie_t cookie, auto use) {
      xcb_generic_error_t* error = nullptr;
      xcb_get_property_reply_t* reply = xcb_get_property_reply(x.xcb(), cookie, &error);
      std::free(error);
      if (!reply) return;
      exists = true;
      if (reply->type != XCB_NONE) use(reply);
      std::free(reply);
    };
    read(p.pid, [&](xcb_get_property_reply_t* r) {
      if (r->format == 32 && xcb_get_property_value_length(r) >= 4)
        window.pid =
            static_cast<ProcessID>(*static_cast<std::uint32_t*>(xcb_get_property_value(r)));
    });
    read(p.windowClass, [&](xcb_get_property_reply_t* r) {
      if (r->format != 8) return;  // not text
      auto [instance, windowClass] =
          splitWindowClass(std::string(static_cast<const char*>(xcb_get_property_value(r)),
                                       static_cast<std::size_t>(xcb_get_property_value_length(r))));
      window.instance = std::move(instance);
      window.windowClass = std::move(windowClass);
    });
    window.isApplicationWindow = true;
    read(p.type, [&](xcb_get_property_reply_t* r) {
      if (r->format != 32 || xcb_get_property_value_length(r) < 4) return;
      xcb_atom_t first = *static_cast<xcb_atom_t*>(xcb_get_property_value(r));
      window.isApplicationWindow = first == ewmh._NET_WM_WINDOW_TYPE_NORMAL ||
                                   first == ewmh._NET_WM_WINDOW_TYPE_DIALOG ||
                                   first == ewmh._NET_WM_WINDOW_TYPE_UTILITY;
    });
    // Another client may claim this program's process; only its own windows are its.
    if (window.pid == own_.ownProcessIdentifier() && !window.own) window.pid = 0;
    // Closed between the list and the question: not a window any more.
    if (!exists) {
      notWindows_.insert(p.window);
      continue;
    }
    windows_.emplace(p.window, std::move(window));
  }
  std::erase_if(clientList_, [&](xcb_window_t w) { return notWindows_.count(w) > 0; });
  std::erase_if(windows_, [&](const auto& entry) { return !listed.count(entry.first); });

  // Group the windows into applications, keeping the objects of those still running.
  std::map<std::string, std::shared_ptr<X11Application>> next;
  std::vector<std::shared_ptr<X11Application>> launched;
  for (xcb_window_t w : clientList_) {
    const ManagedWindow& window = windows_.at(w);
    if (window.own) continue;
    // Windows that do not say their process are grouped by the X client that made them:
    // one client is one process, so two processes of one application stay apart.
    const xcb_window_t client = w & ~xcb_get_setup(x.xcb())->resource_id_mask;
    std::string key =
        window.pid > 0 ? "pid:" + std::to_string(window.pid) : "client:" + std::to_string(client);
    auto& app = next[key];
    if (!app) {
      if (auto it = applications_.find(key); it != applications_.end()) {
        app = it->second;
      } else {
        ProcessID pid = window.pid;
        if (pid <= 0) {
          // Windows that do not say their process share a made-up one per client.
          auto [id, added] = clientIdentifiers_.try_emplace(
              key, -static_cast<ProcessID>(clientIdentifiers_.size() + 1));
          pid = id->second;
        }
        std::optional<DesktopEntryMatch> entry;
        if (lookup_) entry = lookup_(window.windowClass, window.instance, pid);
        app = std::make_shared<X11Application>(*this, alive_, pid, window.instance,
                                               window.windowClass, std::move(entry));
        launched.push_back(app);
      }
      app->windows.clear();
      app->regular = false;
    }
    app->windows.push_back(w);
    app->regular = app->regular || window.isApplicationWindow;
  }
  for (auto& [key, app] : applications_) {
    if (next.count(key)) continue;
    app->terminated = true;
    postLater(didTerminateApplication, app);
  }
  if (tellLaunches_)
    for (const auto& app : launched) postLater(didLaunchApplication, app);
  applications_ = std::move(next);
}

std::vector<RunningApplicationPtr> X11Workspace::runningApplications() const {
  // The list as the window manager's last change of it told: each change is read when
  // it is told, so a switcher's step or commit waits for no answer of the server.
  std::vector<RunningApplicationPtr> list = own_.runningApplications();
  std::set<const X11Application*> seen;
  for (xcb_window_t w : clientList_) {
    auto app = applicationOf(w);
    auto* x11 = dynamic_cast<const X11Application*>(app.get());
    if (x11 && seen.insert(x11).second) list.push_back(app);
  }
  return list;
}

RunningApplicationPtr X11Workspace::applicationOf(xcb_window_t window) const {
  if (window == XCB_NONE) return nullptr;
  if (!windows_.count(window)) refresh();
  auto it = windows_.find(window);
  if (it == windows_.end()) return nullptr;
  if (it->second.own) return own_.runningApplication(own_.ownProcessIdentifier());
  for (const auto& [key, app] : applications_)
    if (std::find(app->windows.begin(), app->windows.end(), window) != app->windows.end())
      return app;
  return nullptr;
}

std::optional<ManagedWindow> X11Workspace::managedWindow(xcb_window_t window) const {
  auto it = windows_.find(window);
  if (it == windows_.end()) return std::nullopt;
  return it->second;
}

bool X11Workspace::openApplication(const std::string& entryPath, bool activates) {
  if (entryPath.empty()) return false;
  for (const auto& app : runningApplications()) {
    if (app->bundlePath() != entryPath) continue;
    if (activates) app->activate(RunningApplication::activateAllWindows);
    return true;
  }
  return own_.openApplication(entryPath, activates);
}

RunningApplicationPtr X11Workspace::frontmostApplication() const {
  if (auto app = applicationOf(activeWindow())) return app;
  return own_.frontmostApplication();
}

RunningApplicationPtr X11Workspace::runningApplication(ProcessID pid) const {
  if (pid == own_.ownProcessIdentifier()) return own_.runningApplication(pid);
  for (int attempt = 0; attempt < 2; ++attempt) {
    for (const auto& [key, app] : applications_)
      if (app->processIdentifier() == pid) return app;
    if (attempt == 0) refresh();
  }
  return nullptr;
}

std::vector<xcb_window_t> X11Workspace::windowsFrontToBack(ProcessID pid) const {
  auto app = std::dynamic_pointer_cast<X11Application>(runningApplication(pid));
  std::vector<xcb_window_t> result;
  if (!app) {
    // The program's own windows, when asked about its own process.
    if (pid != own_.ownProcessIdentifier()) return result;
    for (xcb_window_t w : stacking()) {
      auto it = windows_.find(w);
      if (it != windows_.end() && it->second.own) result.push_back(w);
    }
    return result;
  }
  for (xcb_window_t w : stacking())
    if (std::find(app->windows.begin(), app->windows.end(), w) != app->windows.end())
      result.push_back(w);
  return result;
}

xcb_window_t X11Workspace::activeWindow() const {
  auto active = connection_.cardinals(connection_.root(), connection_.ewmh()._NET_ACTIVE_WINDOW,
                                      XCB_ATOM_WINDOW);
  return active && !active->empty() ? active->front() : XCB_NONE;
}

std::vector<xcb_window_t> X11Workspace::stacking() const {
  auto list = connection_.clientList(connection_.ewmh()._NET_CLIENT_LIST_STACKING);
  std::reverse(list.begin(), list.end());
  return list;
}

void X11Workspace::activeWindowChanged() {
  lastActiveWindow_ = activeWindow();
  RunningApplicationPtr now = applicationOf(lastActiveWindow_);
  if (!now) now = own_.frontmostApplication();
  if (now == lastActive_) return;
  if (lastActive_) postLater(didDeactivateApplication, lastActive_);
  if (now) postLater(didActivateApplication, now);
  lastActive_ = now;
}

}  // namespace orlune::platform::x11
