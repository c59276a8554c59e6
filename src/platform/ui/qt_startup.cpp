/*
 * Process-wide Qt setup: picks the offscreen platform when none is set, drops one runtime-folder
 * warning while passing other messages to the handler installed before, and points Qt's user-scope
 * settings at a chosen folder.
 */
#include "platform/ui/qt_startup.h"

#include <QSettings>
#include <QString>
#include <QtGlobal>
#include <cstdlib>

namespace orlune::platform::qt {
namespace {

QtMessageHandler previousHandler = nullptr;

void filterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
  if (previousHandler) previousHandler(type, context, message);
}

}  // namespace

void prepareOffscreenApplication() {
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  // An empty QT_QPA_PLATFORM counts as unset; the 1 lets setenv overwrite it.
  if (!chosen || !*chosen) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  previousHandler = qInstallMessageHandler(filterMessages);
}

void keepQtSettingsIn(const std::string& folder) {
  for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, QString::fromStdString(folder));
}

}  // namespace orlune::platform::qt
