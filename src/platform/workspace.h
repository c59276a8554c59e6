#pragma once
// Running applications and the workspace that lists, activates, hides and quits them.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image.h"

namespace orlune::platform {

class NotificationCenter;

using ProcessID = int;

enum class ActivationPolicy { regular, accessory, prohibited };

class RunningApplication {
 public:
  static constexpr unsigned activateAllWindows = 1;

  virtual ~RunningApplication() = default;
  virtual ProcessID processIdentifier() const = 0;
  virtual std::optional<std::string> bundleIdentifier() const = 0;
  virtual std::optional<std::string> localizedName() const = 0;
  virtual std::optional<std::string> bundlePath() const = 0;
  virtual ActivationPolicy activationPolicy() const = 0;
  virtual Image icon() const = 0;
  virtual bool isHidden() const = 0;
  virtual bool isTerminated() const = 0;
  virtual bool isActive() const = 0;

  // Requests; the application may refuse. The results are only advisory.
  virtual bool activate(unsigned options) = 0;
  virtual bool hide() = 0;
  virtual bool terminate() = 0;
};

using RunningApplicationPtr = std::shared_ptr<RunningApplication>;

class Workspace {
 public:
  // Posted on notificationCenter() with the application as payload (RunningApplicationPtr).
  static constexpr std::string_view didActivateApplication = "WorkspaceDidActivateApplication";
  static constexpr std::string_view didDeactivateApplication = "WorkspaceDidDeactivateApplication";
  static constexpr std::string_view didLaunchApplication = "WorkspaceDidLaunchApplication";
  static constexpr std::string_view didTerminateApplication = "WorkspaceDidTerminateApplication";
  static constexpr std::string_view activeSpaceDidChange = "WorkspaceActiveSpaceDidChange";

  virtual ~Workspace() = default;
  virtual NotificationCenter& notificationCenter() = 0;

  // In the platform's order.
  virtual std::vector<RunningApplicationPtr> runningApplications() const = 0;
  virtual RunningApplicationPtr frontmostApplication() const = 0;
  virtual RunningApplicationPtr runningApplication(ProcessID pid) const = 0;
  // The generic icon of an application bundle.
  virtual Image genericApplicationIcon() const = 0;
  // The icon the desktop shows for the file, folder or application bundle at the path;
  // null when it has none.
  virtual Image iconForFile(const std::string& path) const = 0;

  // This program's own process.
  virtual ProcessID ownProcessIdentifier() const = 0;
  virtual std::optional<std::string> mainBundleIdentifier() const = 0;
  virtual Image ownApplicationIcon() const = 0;
  virtual void setOwnActivationPolicy(ActivationPolicy policy) = 0;
  virtual void activateOwnApplication() = 0;

  // Opening things on behalf of the user; false when the platform refused.
  virtual bool openURL(const std::string& url) = 0;
  virtual bool openFile(const std::string& path) = 0;
  // Launches the application bundle at the path, or brings it forward when it runs,
  // activating it when asked; false when the platform refused at once.
  virtual bool openApplication(const std::string& bundlePath, bool activates) = 0;
};

}  // namespace orlune::platform
