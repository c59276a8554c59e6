#pragma once
// Every platform service of a real desktop session, built in one place. A new service
// family gets its real implementation here where Linux has one (and its simulated one in
// SimDesktop); a service left empty is absent, and the components that need it stay off.

#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/defaults.h"
#include "platform/images.h"
#include "platform/linux/desktop_entries.h"
#include "platform/linux/desktop_notifications.h"
#include "platform/linux/file_defaults.h"
#include "platform/linux/indexed_file_search.h"
#include "platform/linux/inotify_file_watch.h"
#include "platform/linux/linux_workspace.h"
#include "platform/linux/qt_dispatch.h"
#include "platform/linux/qt_pasteboard.h"
#include "platform/linux/stand_in_processes.h"
#include "platform/linux/stderr_feedback.h"
#include "platform/notifications.h"
#include "platform/services.h"
#include "platform/ui/qt_desktop.h"
#include "platform/us_keyboard_layout.h"
#include "platform/x11/x11_desktop.h"

namespace orlune::platform::qt {

// The desktop's own bell.
class QtBeeper final : public Beeper {
 public:
  void beep() override;
};

class LiveDesktop {
 public:
  // Made after the Qt application object, on its thread. Reads the settings file.
  LiveDesktop();
  ~LiveDesktop();
  LiveDesktop(const LiveDesktop&) = delete;
  LiveDesktop& operator=(const LiveDesktop&) = delete;

  // Makes these the platform services of the process (the previous set comes back
  // when this desktop goes).
  void install();
  Services services();
  // The kind of session, as the person would name it ("X11 session").
  std::string_view sessionName() const { return x11::sessionName(session); }

  linux_platform::QtDispatch dispatch;
  linux_platform::StderrLogger logger;
  QtBeeper beeper;
  NotificationCenter notifications{dispatch};
  // Made before the settings are read: a file set aside then is told too.
  linux_platform::DesktopFailureNotices failureNotices;
  // Another process replacing the stored files (before the defaults, which watch).
  linux_platform::InotifyFileWatch fileWatch;
  const std::filesystem::path settingsFile = linux_platform::FileDefaultsPersistence::defaultFile();

 private:
  linux_platform::FileDefaultsPersistence* settingsStore_ = nullptr;  // owned by defaults

 public:
  UserDefaults defaults;
  // Whether changed settings can be expected to reach settingsFile.
  bool settingsAreSaved() const { return settingsStore_->canSave(); }
  linux_desktop::LinuxWorkspace workspace{dispatch};
  // Key codes are the program's own values on every desktop; the US table names them.
  UsKeyboardLayout keyboardLayout;
  QtDesktop desktop;  // screens, windows, the tray item, images, keep-awake, login item
  // Child processes, with programs of ours in place of the target platform's tools.
  linux_desktop::StandInProcesses processes{desktop.processes};
  QtImageService images;
  QtPasteboard pasteboard;
  linux_desktop::DesktopEntryDirectory applications;  // desktop entries, not bundles
  // Child processes, with the launcher's file search answered by the system's indexes.
  linux_desktop::IndexedFileSearch fileSearch{processes,
                                              linux_desktop::FileIndexTools::find()};
  const x11::SessionType session = x11::sessionType();
  // Running applications, windows, hot keys and posted keys; null outside X11.
  std::unique_ptr<x11::X11Desktop> x11 =
      x11::X11Desktop::open(workspace, desktop.screens, dispatch, keyboardLayout);

 private:
  // For a paste into a terminal, until the terminal has read it.
  void lendPrimarySelection();
  bool installed_ = false;
  Services previous_;
};

}  // namespace orlune::platform::qt
