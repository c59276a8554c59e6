#include "app/live/live_run.h"

#include <unistd.h>

#include <xcb/xcb.h>

#include <QApplication>
#include <QSystemTrayIcon>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <utility>

#include "app/live/absent_services.h"
#include "app/caffeine_controller.h"
#include "app/live/screenshot_tools.h"
#include "app/ui/app_delegate.h"
#include "app/ui/orlune_app.h"
#include "input/launcher_hotkey.h"
#include "platform/linux/quit_signals.h"
#include "platform/ui/live_desktop.h"

namespace orlune::live {
namespace {

QtMessageHandler qtHandler = nullptr;
// Set while the program runs on an X server: Qt warns once the connection broke and
// then ends the process at once, so the warning is the last moment to save. Answers
// whether the display is gone, when nothing more is worth saying.
std::function<bool()> displayGone;

// Qt's warnings that a user cannot act on, which would show on every run.
bool unactionable(QtMsgType type, const QString& message) {
  static const char* const known[] = {
      // The xcb platform has no such hint; windows size themselves all the same.
      "This plugin does not support propagateSizeHints()",
      "QSystemTrayIcon::setVisible: No Icon set",
  };
  if (type != QtWarningMsg && type != QtInfoMsg && type != QtDebugMsg) return false;
  for (const char* text : known)
    if (message == QLatin1String(text)) return true;
  return false;
}

void quietQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (displayGone && QThread::currentThread() == QCoreApplication::instance()->thread() &&
      displayGone())
    return;
  if (unactionable(type, message)) return;
  if (qtHandler) {
    qtHandler(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
}

bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

bool hasDesktopSession() {
  return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM");
}

int runLive(std::ostream& err) {
  qtHandler = qInstallMessageHandler(quietQtMessages);
  // A menu-bar program keeps running with no window open.
  QApplication::setQuitOnLastWindowClosed(false);
  // Caught before anything starts, so that a signal during start-up still shuts down.
  platform::linux_platform::QuitSignals quitSignals([](int) { QCoreApplication::quit(); });
  if (!quitSignals.isActive())
    err << "orlune: SIGINT and SIGTERM could not be caught; quit from the status menu\n";

  platform::qt::LiveDesktop desktop;
  // Said once each; the handlers are copied into every status item and request.
  bool toldTray = false, toldKeepAwake = false;
  desktop.desktop.statusBar.trayAppeared = [&err, &toldTray] {
    if (std::exchange(toldTray, true)) return;
    err << "orlune: a system tray started; the status menu is in it now" << std::endl;
  };
  auto keepAwakeUnavailable = [&err, &toldKeepAwake, &desktop](const std::string& why) {
    if (std::exchange(toldKeepAwake, true)) return;
    err << "orlune: keep-awake is not available: " << why << std::endl;
    desktop.failureNotices.tell(platform::FailureKind::keepAwakeUnavailable,
                                "keep-awake needs the system's inhibitor service: " + why);
  };
  desktop.desktop.power.setRefusalReport(keepAwakeUnavailable);
  const ScreenCapture capture = setUpScreenshotTools(desktop);
  // A chord another program holds is named once, in the menu's symbols.
  auto toldHeld = std::make_shared<std::set<std::pair<std::int64_t, platform::EventFlags>>>();
  auto held = [&err, toldHeld](std::int64_t keyCode, platform::EventFlags flags,
                               std::string_view effect) {
    if (!toldHeld->emplace(keyCode, flags).second) return;
    err << "orlune: another program holds "
        << input::LauncherHotKey{keyCode, input::maskedModifiers(flags)}.displayString() << ", so "
        << effect << std::endl;
  };
  if (desktop.x11) {
    desktop.x11->hotKeys().onHeldElsewhere = [held](std::int64_t keyCode,
                                                    platform::EventFlags flags) {
      held(keyCode, flags,
           "it does nothing in orlune until that program lets go; Settings can choose another "
           "shortcut");
    };
    if (auto* taps = desktop.x11->eventTaps()) {
      taps->onHeldElsewhere = [held](const platform::EventTaps::Chord& chord) {
        held(chord.keyCode, chord.flags,
             "the switcher does not open with it until that program lets go; Settings can turn "
             "the switcher off");
      };
    }
  }
  desktop.install();
  // Found out at start, so that the menu shows keep-awake as unavailable before anyone
  // tries it.
  desktop.desktop.power.probe([keepAwakeUnavailable](const std::string& whyNot) {
    if (whyNot.empty()) return;
    keepAwakeUnavailable(whyNot);
    app::CaffeineController::shared().availabilityChanged();
  });

  auto delegate = std::make_shared<app::AppDelegate>();
  app::OrluneApp application(delegate);
  application.body();
  delegate->applicationDidFinishLaunching();

  err << absentServicesNotice(desktop.services(), QSystemTrayIcon::isSystemTrayAvailable(),
                              desktop.sessionName(), capture);
  err << fileSearchNotice(desktop.fileSearch.tools().nameIndexState);
  err << "orlune: running (process " << ::getpid() << "; "
      << (desktop.settingsAreSaved() ? "settings in " + desktop.settingsFile.string()
                                     : std::string("settings are not saved"))
      << ")" << std::endl;

  if (desktop.x11) {
    displayGone = [&err, &desktop, &delegate, leaving = false]() mutable {
      if (!xcb_connection_has_error(desktop.x11->connection().xcb())) return false;
      if (std::exchange(leaving, true)) return true;  // shutting down warns again
      const char* display = std::getenv("DISPLAY");
      err << "orlune: the display " << (display ? display : "") << " is gone; saving and quitting"
          << std::endl;
      delegate->applicationWillTerminate();
      desktop.defaults.flush();
      std::_Exit(1);
    };
  }
  const int status = QApplication::exec();
  displayGone = nullptr;

  delegate->applicationWillTerminate();
  err << "orlune: quit" << std::endl;
  qInstallMessageHandler(qtHandler);
  return status;
}

}  // namespace orlune::live
