#include "platform/ui/live_desktop.h"

#include <QApplication>
#include <functional>
#include <memory>

namespace orlune::platform::qt {

void QtBeeper::beep() {
  QApplication::beep();
}

LiveDesktop::LiveDesktop()
    : defaults(notifications, [this] {
        auto store =
            std::make_unique<linux_platform::FileDefaultsPersistence>(settingsFile, &logger,
                                                                  &failureNotices);
        settingsStore_ = store.get();
        return store;
      }()) {
  defaults.watchStoredFiles(fileWatch);
  // Running applications are named, and brought forward from the launcher, by the
  // desktop entry their window class belongs to.
  if (x11) x11->workspace().setDesktopEntryLookup(x11::desktopEntryLookup(applications));
  if (x11 && x11->eventPoster()) {
    x11->eventPoster()->onTerminalPaste([this] { lendPrimarySelection(); });
    // Other windows paste the clipboard, which they may fetch after later keys.
    pasteboard.onContentsRead = [this] {
      if (x11 && x11->eventPoster()) x11->eventPoster()->pasteWasRead();
    };
  }
  // Rounded panels are cut to their outline while no compositing manager runs.
  if (x11) {
    desktop.windows.setCompositing(x11->compositing().isActive());
    x11->compositing().onChange = [this](bool active) { desktop.windows.setCompositing(active); };
  }
  // Another program's copy is read on a connection of its own, never waited for: its
  // owner may have frozen.
  if (x11 && x11->selectionReader()) pasteboard.setSelectionReader(x11->selectionReader());
}

void LiveDesktop::lendPrimarySelection() {
  // The person's selection comes back once the terminal has read the lent one, as the
  // clipboard does after a paste; a terminal that never reads it has it back after a
  // few seconds.
  constexpr double checkEvery = 0.25;
  constexpr int checks = 12;
  auto read = [this] {
    if (x11 && x11->eventPoster()) x11->eventPoster()->pasteWasRead();
  };
  std::uint64_t lend = pasteboard.lendPrimarySelection(read);
  auto giveBack = std::make_shared<std::function<void(int)>>();
  *giveBack = [this, lend, read, weak = std::weak_ptr(giveBack)](int check) {
    // A terminal that never reads it holds up no keys for longer.
    if (check >= checks) read();
    if (pasteboard.givePrimarySelectionBack(lend, check >= checks)) return;
    if (auto again = weak.lock())
      dispatch.asyncAfter(checkEvery, [again, check] { (*again)(check + 1); });
  };
  dispatch.asyncAfter(checkEvery, [giveBack] { (*giveBack)(1); });
}

LiveDesktop::~LiveDesktop() {
  // Work still running on the global queue (a clipboard thumbnail, say) uses the images
  // and the other services below: it ends before any of them goes.
  dispatch.finishGlobalWork();
  if (installed_) platform::install(previous_);
  // The reader goes with the X11 services, before the pasteboard.
  pasteboard.setSelectionReader(nullptr);
}

Services LiveDesktop::services() {
  Services s;
  s.defaults = &defaults;
  s.notifications = &notifications;
  s.dispatch = &dispatch;
  s.workspace = &workspace;
  s.keyboardLayout = &keyboardLayout;
  s.beeper = &beeper;
  s.logger = &logger;
  s.failureNotices = &failureNotices;

  // Absent unless the session is X11 (below): no common service of the other desktops
  // lets a program watch or post global input, register system-wide hot keys or move
  // other applications' windows.
  s.eventTaps = nullptr;
  s.eventPoster = nullptr;
  s.threads = nullptr;  // only the event taps run loops of their own
  s.accessibility = nullptr;
  s.hotKeys = nullptr;

  // Screens, panels, status item, power, login item; no system preferences.
  desktop.fill(s);
  // The file search over the capture tool's stand-in: both are ours in place of the
  // target platform's tools.
  s.processes = &fileSearch;

  s.images = &images;
  s.pasteboard = &pasteboard;
  s.applicationDirectory = &applications;
  s.fileWatch = &fileWatch;
  if (x11) x11->fill(s);
  return s;
}

void LiveDesktop::install() {
  if (!installed_) previous_ = platform::services();
  installed_ = true;
  platform::install(services());
}

}  // namespace orlune::platform::qt
