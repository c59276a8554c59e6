#pragma once
// A simulated workspace: applications launch, activate, hide and quit on request,
// and the workspace posts the platform's notifications for each change.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/notifications.h"
#include "platform/workspace.h"

namespace orlune::platform::sim {

class SimDispatch;
class SimWorkspace;

struct AppTraits {
  std::string name;                             // localized name; empty: none
  std::optional<std::string> bundleIdentifier;  // absent: none
  std::optional<std::string> bundlePath;        // absent: none (default: /Applications/<name>.app)
  ActivationPolicy policy = ActivationPolicy::regular;
  bool refusesToQuit = false;
  bool hasBundle = true;  // false: a process without an application bundle (no bundle path)
};

class SimApplication final : public RunningApplication {
 public:
  SimApplication(SimWorkspace& ws, ProcessID pid, AppTraits traits);

  ProcessID processIdentifier() const override { return pid_; }
  std::optional<std::string> bundleIdentifier() const override { return traits_.bundleIdentifier; }
  std::optional<std::string> localizedName() const override;
  std::optional<std::string> bundlePath() const override { return traits_.bundlePath; }
  ActivationPolicy activationPolicy() const override { return traits_.policy; }
  Image icon() const override;
  bool isHidden() const override { return hidden_; }
  bool isTerminated() const override { return terminated_; }
  bool isActive() const override;
  bool activate(unsigned options) override;
  bool hide() override;
  bool terminate() override;

  const AppTraits& traits() const { return traits_; }
  // What the person would see typed into the application.
  std::u16string text;

 private:
  friend class SimWorkspace;
  SimWorkspace* ws_;
  ProcessID pid_;
  AppTraits traits_;
  bool hidden_ = false;
  bool terminated_ = false;
  mutable Image icon_;
};

class SimWorkspace final : public Workspace {
 public:
  static constexpr ProcessID ownPid = 100;
  static constexpr const char* ownBundleIdentifier = "com.orlune.orlune";

  SimWorkspace(SimDispatch& dispatch);

  NotificationCenter& notificationCenter() override { return center_; }
  std::vector<RunningApplicationPtr> runningApplications() const override;
  RunningApplicationPtr frontmostApplication() const override;
  RunningApplicationPtr runningApplication(ProcessID pid) const override;
  Image genericApplicationIcon() const override;
  // A bundle shows its application's drawn icon, any other file a page marked with its
  // extension.
  Image iconForFile(const std::string& path) const override;
  ProcessID ownProcessIdentifier() const override { return ownPid; }
  std::optional<std::string> mainBundleIdentifier() const override { return ownBundleIdentifier; }
  Image ownApplicationIcon() const override;
  void setOwnActivationPolicy(ActivationPolicy policy) override;
  void activateOwnApplication() override;
  bool openURL(const std::string& url) override;
  bool openFile(const std::string& path) override;
  bool openApplication(const std::string& bundlePath, bool activates) override;

  // Desktop actions (what a person or the rest of the system does).
  std::shared_ptr<SimApplication> launch(AppTraits traits, bool activate = true);
  std::shared_ptr<SimApplication> find(const std::string& nameOrBundle) const;
  bool activate(ProcessID pid);
  bool hide(ProcessID pid);
  bool quit(ProcessID pid);
  // The next launch gets this process identifier, when no running application has it
  // (the system reuses the identifiers of processes that ended).
  void reuseProcessIdentifier(ProcessID pid) { reusedPid_ = pid; }
  ActivationPolicy ownActivationPolicy() const { return own_->activationPolicy(); }
  bool ownApplicationActive() const { return frontPid_ == ownPid; }
  const std::vector<std::string>& openedURLs() const { return openedURLs_; }
  // URLs opened from now on are refused (still recorded).
  bool refusesURLs = false;
  const std::vector<std::string>& openedFiles() const { return openedFiles_; }

  // Called for every effect, so a scenario can print what happened.
  std::function<void(const std::string&)> onEffect;
  // Hears every change of the frontmost application, as it happens.
  std::function<void(ProcessID previous, ProcessID now)> onFrontChanged;
  // What an installed bundle launches as; absent when no application is there.
  std::function<std::optional<AppTraits>(const std::string& bundlePath)> installedApplication;

 private:
  friend class SimApplication;
  void setFront(ProcessID pid);
  std::shared_ptr<SimApplication> appWithPid(ProcessID pid) const;
  void activateNextAfter(ProcessID pid);
  void postLater(std::string_view name, RunningApplicationPtr app);
  void effect(const std::string& line);

  SimDispatch& dispatch_;
  NotificationCenter center_;
  std::vector<std::shared_ptr<SimApplication>> apps_;  // launch order
  std::vector<ProcessID> recency_;                     // most recently active first
  ProcessID frontPid_ = 0;
  ProcessID nextPid_ = 501;
  std::optional<ProcessID> reusedPid_;
  std::shared_ptr<SimApplication> own_;
  std::vector<std::string> openedURLs_;
  std::vector<std::string> openedFiles_;
  mutable Image genericIcon_;
};

// A coloured tile with the name's initials, so pictures of the switcher are readable.
Image generatedIcon(const std::string& name, int size = 128);

}  // namespace orlune::platform::sim
