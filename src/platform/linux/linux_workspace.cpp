#include "platform/linux/linux_workspace.h"

#include <unistd.h>

#include <QDesktopServices>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>
#include <QUrl>

#include "platform/linux/desktop_entries.h"

namespace orlune::platform::linux_desktop {

// Answers for this process only: hide and terminate return false, and activate reports success
// without doing anything.
class LinuxWorkspace::OwnApplication final : public RunningApplication {
 public:
  ProcessID processIdentifier() const override { return ::getpid(); }
  std::optional<std::string> bundleIdentifier() const override { return applicationIdentifier; }
  std::optional<std::string> localizedName() const override { return "orlune"; }
  std::optional<std::string> bundlePath() const override { return std::nullopt; }
  ActivationPolicy activationPolicy() const override { return policy; }
  Image icon() const override { return {}; }
  bool isHidden() const override { return false; }
  bool isTerminated() const override { return false; }
  bool isActive() const override {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
  }
  bool activate(unsigned) override { return true; }
  bool hide() override { return false; }
  bool terminate() override { return false; }

  // Returned by activationPolicy(); regular until setOwnActivationPolicy changes it.
  ActivationPolicy policy = ActivationPolicy::regular;
};

LinuxWorkspace::LinuxWorkspace(Dispatch& dispatch)
    : center_(dispatch), self_(std::make_shared<OwnApplication>()) {
  // Tied to context_, so the connection ends with the workspace and the lambda's this never
  // outlives it; any state other than active, such as hidden or suspended, posts a deactivation.
  QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, &context_,
                   [this](Qt::ApplicationState state) {
                     RunningApplicationPtr app = self_;
                     center_.post(
                         std::string(state == Qt::ApplicationActive ? didActivateApplication
                                                                    : didDeactivateApplication),
                         this, app);
                   });
}

LinuxWorkspace::~LinuxWorkspace() = default;

std::vector<RunningApplicationPtr> LinuxWorkspace::runningApplications() const {
  return {self_};
}

RunningApplicationPtr LinuxWorkspace::frontmostApplication() const {
  if (self_->isActive()) return self_;
  return nullptr;
}

RunningApplicationPtr LinuxWorkspace::runningApplication(ProcessID pid) const {
  // Any other process yields null, since other applications are unknown here.
  if (pid == ownProcessIdentifier()) return self_;
  return nullptr;
}

ProcessID LinuxWorkspace::ownProcessIdentifier() const {
  return ::getpid();
}

void LinuxWorkspace::setOwnActivationPolicy(ActivationPolicy policy) {
  // These desktops have no dock to leave: the policy is only remembered.
  self_->policy = policy;
}

Image LinuxWorkspace::genericApplicationIcon() const {
  // Cached in the mutable member, so the theme lookup or the drawing happens once per workspace;
  // an empty Image means not yet made.
  if (genericIcon_) return genericIcon_;
  genericIcon_ = DesktopEntryDirectory::iconImage("application-x-executable");
  if (genericIcon_) return genericIcon_;
  // No theme: a plain window shape, so that an application is never shown as nothing.
  auto image = std::make_shared<QImage>(64, 64, QImage::Format_ARGB32_Premultiplied);
  image->fill(Qt::transparent);
  QPainter p(image.get());
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x6b, 0x72, 0x80));
  p.drawRoundedRect(QRectF(6, 10, 52, 44), 6, 6);
  p.setBrush(QColor(0xf3, 0xf4, 0xf6));
  p.drawRect(QRectF(10, 20, 44, 30));
  p.end();
  // A ratio of 2 makes the 64-pixel picture 32 points, the same as iconForFile's.
  image->setDevicePixelRatio(2);
  genericIcon_ = Image(std::move(image));
  return genericIcon_;
}

Image LinuxWorkspace::iconForFile(const std::string& path) const {
  if (path.empty()) return {};
  // A desktop entry shows the icon of what it opens, as in file managers.
  if (path.ends_with(".desktop"))
    if (Image icon = DesktopEntryDirectory::iconImage(DesktopEntryDirectory::iconOfEntry(path)))
      return icon;
  // The specific icon name of the type is tried before its generic one; with neither in the theme,
  // the answer is empty.
  const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(path));
  QIcon icon = QIcon::fromTheme(type.iconName());
  if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
  if (icon.isNull()) return {};
  // Drawn at twice the pixels of the largest size a view shows (32 points).
  QImage image = icon.pixmap(64, 64).toImage();
  if (image.isNull()) return {};
  image.setDevicePixelRatio(2);
  return Image(std::make_shared<QImage>(std::move(image)));
}

void LinuxWorkspace::standInFor(std::string url, std::function<bool()> open) {
  urlStandIns_[std::move(url)] = std::move(open);
}

bool LinuxWorkspace::openURL(const std::string& url) {
  if (auto it = urlStandIns_.find(url); it != urlStandIns_.end()) return it->second();
  QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  // A string with no scheme, such as a bare path, is refused instead of being opened as a file.
  return parsed.isValid() && !parsed.scheme().isEmpty() && QDesktopServices::openUrl(parsed);
}

bool LinuxWorkspace::openFile(const std::string& path) {
  if (path.empty()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

bool LinuxWorkspace::openApplication(const std::string& entryPath, bool activates) {
  if (entryPath.empty()) return false;
  // runningApplications() holds only this program, whose bundlePath is nullopt, so no entry path
  // matches here and every non-empty path goes on to launch.
  for (const auto& app : runningApplications()) {
    if (app->bundlePath() != entryPath) continue;
    if (activates) app->activate(RunningApplication::activateAllWindows);
    return true;
  }
  return DesktopEntryDirectory::launch(entryPath);
}

}  // namespace orlune::platform::linux_desktop
