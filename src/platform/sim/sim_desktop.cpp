#include "platform/sim/sim_desktop.h"

namespace orlune::platform::sim {

SimDesktop::SimDesktop(std::unique_ptr<DefaultsPersistence> persistence)
    : defaults(notifications, std::move(persistence)) {
  defaults.watchStoredFiles(fileWatch);
  // Key presses the taps let through go to the system hot keys before any application.
  events.setSystemHotKeyHook(
      [this](const Event& e) { return hotKeys.takeKeyPress(e.keyCode, e.flags); });
  // Clicks reach the program's own windows and panels before any application; a press
  // elsewhere while the program is active leaves its key window behind.
  events.setOwnWindowHook([this](const Event& e) {
    if (windows.takeMouse(e)) return true;
    bool down = e.type == EventType::leftMouseDown || e.type == EventType::rightMouseDown ||
                e.type == EventType::otherMouseDown;
    if (down && workspace.ownApplicationActive()) windows.resignKeyWindow();
    return false;
  });
  // While the program is active, its key window gets the keyboard: its local monitors
  // first, then the window's content with what they passed on.
  events.setOwnKeyHook([this](const Event& e) {
    if (!workspace.ownApplicationActive() || !windows.keyWindow()) return false;
    std::optional<Event> passed = e;
    if (e.type == EventType::keyDown) passed = monitors.dispatch(e);
    if (passed) windows.takeKey(*passed);
    return true;
  });
  // Another application coming forward takes the key status from the program's window.
  workspace.onFrontChanged = [this](ProcessID previous, ProcessID now) {
    if (previous == SimWorkspace::ownPid && now != SimWorkspace::ownPid) windows.resignKeyWindow();
  };
  // Opening an installed bundle launches the application it holds.
  workspace.installedApplication = [this](const std::string& path) -> std::optional<AppTraits> {
    auto bundle = files.bundle(path);
    if (!bundle) return std::nullopt;
    AppTraits traits;
    for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
      const Value* v = bundle->infoValue(key);
      const std::string* text = v ? v->get<std::string>() : nullptr;
      if (text && traits.name.empty()) traits.name = *text;
    }
    if (traits.name.empty()) {
      std::string file = path.substr(path.find_last_of('/') + 1);
      traits.name = file.ends_with(".app") ? file.substr(0, file.size() - 4) : file;
    }
    traits.bundleIdentifier = bundle->identifier();
    return traits;
  };
  // Command-V in an application pastes what the general pasteboard holds.
  events.setPasteSource([this] { return pasteboard.pastedText(); });
  // The system's screen-capture tool: it takes no picture here, its arguments are recorded.
  processes.installTool(captureToolPath, [](const std::vector<std::string>&) { return SimToolRun{}; });
  // The file search tool answers from the simulated file index.
  fileIndex.installSearchTool(processes);
  // Accessibility coordinates hang from the top of the display at the origin.
  accessibility.primaryMaxY = [this] {
    for (const auto& s : screens.screens())
      if (s.frame.minX() == 0 && s.frame.minY() == 0) return s.frame.maxY();
    return 0.0;
  };
}

void SimDesktop::setAccessibilityTrusted(bool trusted) {
  // Without the permission no event tap can be created, as on the real system.
  accessibility.trusted = trusted;
  events.setTapsAllowed(trusted);
}

SimDesktop::~SimDesktop() {
  if (installed_) platform::install(previous_);
}

Services SimDesktop::services() {
  Services s;
  s.defaults = &defaults;
  s.notifications = &notifications;
  s.dispatch = &dispatch;
  s.workspace = &workspace;
  s.keyboardLayout = &keyboardLayout;
  s.beeper = &beeper;
  s.logger = &logger;

  // Event taps and the event pipeline:
  s.eventTaps = &events;
  s.eventPoster = &events;
  s.threads = &threads;

  // Screens, panels, status item, power, login item:
  s.screens = &screens;
  s.windows = &windows;
  s.appShell = &appShell;
  s.statusBar = &statusBar;
  s.imageAssets = &imageAssets;
  s.power = &power;
  s.loginItem = &loginItem;
  s.systemPreferences = &systemPreferences;

  // Accessibility and system hot keys:
  s.accessibility = &accessibility;
  s.hotKeys = &hotKeys;

  // Images and pasteboard:
  s.images = &images;
  s.pasteboard = &pasteboard;

  // Child processes, the on-screen window list, modal alerts:
  s.processes = &processes;
  s.windowList = &windowList;
  s.alerts = &alerts;

  // Folders and installed application bundles:
  s.fileSystem = &files;
  s.applicationDirectory = &applications;

  s.folders = &folders;
  s.localMonitors = &monitors;
  s.fileWatch = &fileWatch;
  return s;
}

void SimDesktop::install() {
  if (!installed_) previous_ = platform::services();
  installed_ = true;
  platform::install(services());
}

}  // namespace orlune::platform::sim
