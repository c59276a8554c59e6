#pragma once
// The simulated desktop: every platform service the program uses, complete enough to
// run every road of the program, with the effects recorded.

#include <memory>

#include "platform/bundle_directory.h"
#include "platform/defaults.h"
#include "platform/images.h"
#include "platform/notifications.h"
#include "platform/services.h"
#include "platform/sim/sim_accessibility.h"
#include "platform/sim/sim_alerts.h"
#include "platform/sim/sim_dispatch.h"
#include "platform/sim/sim_event_monitors.h"
#include "platform/sim/sim_events.h"
#include "platform/sim/sim_feedback.h"
#include "platform/sim/sim_file_index.h"
#include "platform/sim/sim_file_system.h"
#include "platform/sim/sim_file_watch.h"
#include "platform/sim/sim_folders.h"
#include "platform/sim/sim_hotkeys.h"
#include "platform/sim/sim_image_assets.h"
#include "platform/sim/sim_login_item.h"
#include "platform/sim/sim_pasteboard.h"
#include "platform/sim/sim_power.h"
#include "platform/sim/sim_processes.h"
#include "platform/sim/sim_screens.h"
#include "platform/sim/sim_status_item.h"
#include "platform/sim/sim_system_preferences.h"
#include "platform/sim/sim_threads.h"
#include "platform/sim/sim_window_list.h"
#include "platform/sim/sim_windows.h"
#include "platform/sim/sim_workspace.h"
#include "platform/us_keyboard_layout.h"

namespace orlune::platform::sim {

class SimDesktop {
 public:
  static constexpr const char* captureToolPath = "/usr/sbin/screencapture";

  // persistence may be null: settings live in memory only.
  explicit SimDesktop(std::unique_ptr<DefaultsPersistence> persistence = nullptr);
  ~SimDesktop();
  SimDesktop(const SimDesktop&) = delete;
  SimDesktop& operator=(const SimDesktop&) = delete;

  // Makes these the platform services of the process (the previous set comes back
  // when this desktop goes).
  void install();
  Services services();
  // Grants or withdraws this program's Accessibility permission.
  void setAccessibilityTrusted(bool trusted);

  SimDispatch dispatch;
  NotificationCenter notifications{dispatch};
  // Changes to files, as a test reports them (before the defaults, which watch).
  SimFileWatch fileWatch{dispatch};
  UserDefaults defaults;
  SimWorkspace workspace{dispatch};
  UsKeyboardLayout keyboardLayout;
  SimBeeper beeper;
  SimLogger logger;

  // Event taps and the event pipeline (threads after it: joined before it goes).
  SimEventPipeline events{dispatch, workspace, keyboardLayout};
  SimThreads threads{dispatch};

  // Screens, panels, status item, power, login item:
  SimScreens screens;
  SimWindowServer windows;
  SimAppShell appShell;
  SimStatusBar statusBar;
  SimImageAssets imageAssets;
  SimPower power{dispatch};
  SimLoginItem loginItem;
  SimSystemPreferences systemPreferences;

  // Accessibility and system hot keys:
  SimAccessibility accessibility;
  SimHotKeys hotKeys{dispatch};

  // Images and pasteboard:
  QtImageService images;
  SimPasteboard pasteboard{dispatch};

  // Child processes (the screen-capture tool is installed and records its arguments),
  // the on-screen window list, modal alerts:
  SimProcesses processes;
  SimWindowList windowList{workspace, accessibility};
  SimAlerts alerts;

  // Folders and installed application bundles:
  SimFileSystem files;
  BundleDirectory applications;  // bundles in the simulated folders
  // What the file search tool finds (files with their contents):
  SimFileIndex fileIndex;

  // The program's files: a private folder of this desktop's own.
  SimFolders folders;

  // The program's local monitors: they see key events while one of its windows is key
  // and the program is active, before that window's content.
  SimLocalEventMonitors monitors;

 private:
  bool installed_ = false;
  Services previous_;
};

}  // namespace orlune::platform::sim
