#include "platform/linux/linux_open.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace orlune::platform::linux_desktop {
namespace {

bool open(const QUrl& url) {
  if (!url.isValid()) return false;
  // The session's opener starts detached and cannot tell us a file is missing.
  if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) return false;
  return QDesktopServices::openUrl(url);
}

}  // namespace

bool openURL(const std::string& url) {
  return open(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

bool openFile(const std::string& path) {
  return open(QUrl::fromLocalFile(QString::fromStdString(path)));
}

}  // namespace orlune::platform::linux_desktop
