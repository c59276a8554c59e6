#pragma once
// The desktop services of a real Qt session: screens, windows, the tray item, images,
// keep-awake and the login item.

#include "platform/linux/linux_file_system.h"
#include "platform/linux/linux_login_item.h"
#include "platform/linux/linux_power.h"
#include "platform/linux/linux_processes.h"
#include "platform/services.h"
#include "platform/ui/qt_alerts.h"
#include "platform/ui/qt_event_monitors.h"
#include "platform/ui/qt_image_assets.h"
#include "platform/ui/qt_screens.h"
#include "platform/ui/qt_status_item.h"
#include "platform/ui/qt_windows.h"

namespace orlune::platform::qt {

struct QtDesktop {
  QtScreens screens;
  QtWindowServer windows;
  QtAppShell appShell;
  QtStatusBar statusBar;
  QtImageAssets imageAssets;
  linux_desktop::LinuxPower power;
  linux_desktop::LinuxLoginItem loginItem;
  linux_desktop::LinuxProcesses processes;
  QtAlerts alerts;
  linux_desktop::LinuxFileSystem files;
  QtLocalEventMonitors monitors;

  // Fills the screens, panels, status item, power, login-item, process, alert and
  // folder services; the system preferences stay absent (the fn-key preference exists on
  // macOS only), and so does the on-screen window list (no portable one on Linux).
  void fill(Services& s) {
    s.screens = &screens;
    s.windows = &windows;
    s.appShell = &appShell;
    s.statusBar = &statusBar;
    s.imageAssets = &imageAssets;
    s.power = &power;
    s.loginItem = &loginItem;
    s.systemPreferences = nullptr;
    s.processes = &processes;
    s.windowList = nullptr;
    s.alerts = &alerts;
    s.fileSystem = &files;
    s.localMonitors = &monitors;
  }
};

}  // namespace orlune::platform::qt
