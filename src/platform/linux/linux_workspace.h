#pragma once
// The workspace of a Linux desktop session as this program can see it: its own process
// only. The session offers no common way to list, activate, hide or quit other
// applications, so they are absent here.

#include <QObject>
#include <functional>
#include <map>
#include <memory>

#include "platform/notifications.h"
#include "platform/workspace.h"

namespace orlune::platform::linux_desktop {

class LinuxWorkspace final : public Workspace {
 public:
  // The identifier the program goes by in logs and notification names.
  static constexpr const char* applicationIdentifier = "com.orlune.orlune";

  // Made after the Qt application object; posts activation changes of this program.
  explicit LinuxWorkspace(Dispatch& dispatch);
  ~LinuxWorkspace() override;

  NotificationCenter& notificationCenter() override { return center_; }
  std::vector<RunningApplicationPtr> runningApplications() const override;
  // This program while one of its windows is active; otherwise none that it can know.
  RunningApplicationPtr frontmostApplication() const override;
  RunningApplicationPtr runningApplication(ProcessID pid) const override;
  // The icon theme's generic application picture; a drawn one where the theme has none.
  Image genericApplicationIcon() const override;
  // The icon theme's picture for the file's type.
  Image iconForFile(const std::string& path) const override;
  ProcessID ownProcessIdentifier() const override;
  std::optional<std::string> mainBundleIdentifier() const override { return applicationIdentifier; }
  Image ownApplicationIcon() const override { return {}; }
  void setOwnActivationPolicy(ActivationPolicy policy) override;
  // Activation is per window on these desktops: making a window key raises it.
  void activateOwnApplication() override {}
  // A URL given a stand-in opens through it (its answer is the result); any other opens
  // with the desktop's opener.
  bool openURL(const std::string& url) override;
  // Another platform's URL (an application of its own) that something of this desktop
  // opens in its place.
  void standInFor(std::string url, std::function<bool()> open);
  bool openFile(const std::string& path) override;
  // The path is a desktop entry's. A running application whose bundle path is that entry
  // is brought forward; otherwise the entry is launched through GIO (a new
  // application's first window comes forward as the window manager places it).
  bool openApplication(const std::string& entryPath, bool activates) override;

 private:
  class OwnApplication;
  NotificationCenter center_;
  std::map<std::string, std::function<bool()>, std::less<>> urlStandIns_;
  std::shared_ptr<OwnApplication> self_;
  mutable Image genericIcon_;
  QObject context_;
};

}  // namespace orlune::platform::linux_desktop
