#pragma once
// Running applications on an X11 desktop, as the window manager lists their windows
// (EWMH): an application is a process with managed windows, or, for windows that do
// not say their process, the windows of one X client. The program's own process
// comes from the Linux workspace, which also opens files, addresses and applications.
// Launches, terminations and activations follow the root window's properties.

#include <xcb/xcb.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/application_directory.h"
#include "platform/notifications.h"
#include "platform/subscription.h"
#include "platform/workspace.h"
#include "platform/x11/x11_connection.h"

namespace orlune::platform {
class Dispatch;
}

namespace orlune::platform::x11 {

// What a desktop entry says about an application found by its window class.
struct DesktopEntryMatch {
  std::string id;                   // the entry's id, the application's identifier
  std::string name;                 // its name
  std::optional<std::string> path;  // the entry's file
  Image icon;                       // null: the window's own icon is used
};
// Finds the desktop entry of an application by the window class or instance of its
// first window, else by its process's executable (pid 0 or below: none known).
using DesktopEntryLookup = std::function<std::optional<DesktopEntryMatch>(
    std::string_view windowClass, std::string_view windowInstance, ProcessID pid)>;
// The installed application of the window class, else of the instance, else of the
// process's executable, from the directory, which must outlive the lookup.
DesktopEntryLookup desktopEntryLookup(const ApplicationDirectory& directory);

// The window's own picture: the best non-empty icon of _NET_WM_ICON, else the icon
// pixmap of WM_HINTS with its mask; null when it has neither.
Image windowIcon(X11Connection& x, xcb_window_t window);

// A managed window as the workspace knows it.
struct ManagedWindow {
  xcb_window_t id = XCB_NONE;
  ProcessID pid = 0;  // 0 when the window does not say, or claims this program's process
  bool own = false;   // made by this program (on its own connection)
  std::string instance, windowClass;
  bool isApplicationWindow = false;  // not a dock, desktop, panel or the like
};

class X11Application;

class X11Workspace final : public Workspace {
 public:
  X11Workspace(X11Connection& connection, Workspace& own, Dispatch& dispatch);
  ~X11Workspace() override;

  // Also names the applications already running by their entries.
  void setDesktopEntryLookup(DesktopEntryLookup lookup);

  NotificationCenter& notificationCenter() override { return center_; }
  // The program itself first, then one application per process (or X client) with
  // managed windows, in the window manager's order of their first windows, as of the
  // last change of its list that reached the program (nothing is asked of the server).
  std::vector<RunningApplicationPtr> runningApplications() const override;
  RunningApplicationPtr frontmostApplication() const override;
  RunningApplicationPtr runningApplication(ProcessID pid) const override;
  Image genericApplicationIcon() const override { return own_.genericApplicationIcon(); }
  Image iconForFile(const std::string& path) const override { return own_.iconForFile(path); }
  ProcessID ownProcessIdentifier() const override { return own_.ownProcessIdentifier(); }
  std::optional<std::string> mainBundleIdentifier() const override {
    return own_.mainBundleIdentifier();
  }
  Image ownApplicationIcon() const override { return own_.ownApplicationIcon(); }
  void setOwnActivationPolicy(ActivationPolicy policy) override {
    own_.setOwnActivationPolicy(policy);
  }
  void activateOwnApplication() override { own_.activateOwnApplication(); }
  bool openURL(const std::string& url) override { return own_.openURL(url); }
  bool openFile(const std::string& path) override { return own_.openFile(path); }
  // A running application comes forward instead of starting a second copy.
  bool openApplication(const std::string& entryPath, bool activates) override;

  // For the window services: the application's windows front to back, the active
  // window, and the application of a window.
  std::vector<xcb_window_t> windowsFrontToBack(ProcessID pid) const;
  xcb_window_t activeWindow() const;
  // The active window as the window manager last told of it (no question asked).
  xcb_window_t lastActiveWindow() const { return lastActiveWindow_; }
  RunningApplicationPtr applicationOf(xcb_window_t window) const;
  std::optional<ManagedWindow> managedWindow(xcb_window_t window) const;
  // Managed windows front to back (the window manager's stacking order).
  std::vector<xcb_window_t> stacking() const;
  X11Connection& connection() const { return connection_; }

 private:
  friend class X11Application;
  // Reads the client list and brings the applications up to date; launches and
  // terminations are posted on the main queue.
  void refresh() const;
  void activeWindowChanged();
  void postLater(std::string_view name, RunningApplicationPtr app) const;
  bool isOwnWindow(xcb_window_t window) const;

  X11Connection& connection_;
  Workspace& own_;
  Dispatch& dispatch_;
  mutable NotificationCenter center_;
  DesktopEntryLookup lookup_;
  mutable std::map<xcb_window_t, ManagedWindow> windows_;
  mutable std::vector<xcb_window_t> clientList_;
  // Listed ids that named no window when asked: not asked again while they stay listed,
  // so that a list padded with made-up ids costs one reading, not one per use.
  mutable std::set<xcb_window_t> notWindows_;
  mutable std::map<std::string, std::shared_ptr<X11Application>> applications_;
  // Made-up process identifiers of the X clients whose windows do not say their process.
  mutable std::map<std::string, ProcessID> clientIdentifiers_;
  RunningApplicationPtr lastActive_;
  xcb_window_t lastActiveWindow_ = XCB_NONE;
  // Applications found by the first reading were running before: no launch is told.
  mutable bool tellLaunches_ = false;
  Subscription properties_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orlune::platform::x11
