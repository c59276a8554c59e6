#include "app/live/live_run.h"

#include <unistd.h>

#include <QApplication>
#include <QSystemTrayIcon>
#include <cstdlib>
#include <memory>

#include "app/live/absent_services.h"
#include "app/ui/app_delegate.h"
#include "app/ui/orlune_app.h"
#include "platform/linux/quit_signals.h"
#include "platform/ui/live_desktop.h"

namespace orlune::live {
namespace {

bool isSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

bool hasDesktopSession() {
  return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("QT_QPA_PLATFORM");
}

int runLive(std::ostream& err) {
  // A menu-bar program keeps running with no window open.
  QApplication::setQuitOnLastWindowClosed(false);
  // Caught before anything starts, so that a signal during start-up still shuts down.
  platform::linux_platform::QuitSignals quitSignals([](int) { QCoreApplication::quit(); });
  if (!quitSignals.isActive())
    err << "orlune: SIGINT and SIGTERM could not be caught; quit from the status menu\n";

  platform::qt::LiveDesktop desktop;
  desktop.install();

  auto delegate = std::make_shared<app::AppDelegate>();
  app::OrluneApp application(delegate);
  application.body();
  delegate->applicationDidFinishLaunching();

  err << absentServicesNotice(desktop.services(), QSystemTrayIcon::isSystemTrayAvailable(),
                              desktop.sessionName());
  err << "orlune: running (process " << ::getpid() << ", settings "
      << (desktop.settingsFile.empty() ? "in memory only" : "in " + desktop.settingsFile.string())
      << ")" << std::endl;

  const int status = QApplication::exec();

  delegate->applicationWillTerminate();
  err << "orlune: quit" << std::endl;
  return status;
}

}  // namespace orlune::live
