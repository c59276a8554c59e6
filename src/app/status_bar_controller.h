#pragma once
// The status item: its image and tool tip follow keep-awake, its menu opens the
// launcher, toggles keep-awake, opens the Snippets and Settings windows and quits, and
// the timed-capture countdown borrows it to show the seconds left.

#include <functional>
#include <memory>
#include <string>

#include "input/launcher_hotkey.h"
#include "platform/image.h"
#include "platform/status_item.h"
#include "platform/subscription.h"

namespace orlune::app {

class CaffeineController;

class StatusBarController {
 public:
  static constexpr const char* defaultToolTip = "orlune \u2014 Cmd-Tab switcher";
  static constexpr const char* caffeinatedToolTip =
      "orlune \u2014 keeping your Mac awake (caffeinated)";

  // caffeine: the keep-awake switch to follow; null means CaffeineController::shared().
  StatusBarController(std::function<void()> openLauncher, std::function<void()> openSettings,
                      std::function<void()> openSnippets, CaffeineController* caffeine = nullptr);
  ~StatusBarController();
  StatusBarController(const StatusBarController&) = delete;
  StatusBarController& operator=(const StatusBarController&) = delete;

  // The live controller, or null.
  static StatusBarController* shared();

  // The countdown mode: the seconds as the title, no image.
  void showCountdown(int seconds);
  // Back to the icon mode.
  void restoreIcon();

  static std::u16string menuKeyEquivalent(const input::LauncherHotKey& hotKey);
  static platform::Image menuBarImage();

  std::shared_ptr<platform::Menu> menu() const { return menu_; }
  platform::StatusItem& statusItem() const { return *statusItem_; }

 private:
  bool isCaffeinated() const;
  platform::Image currentBaseImage() const;
  std::string currentToolTip() const;
  void buildMenu();
  void menuWillOpen(platform::Menu& menu);
  void syncCaffeineUI();

  std::shared_ptr<platform::StatusItem> statusItem_;
  std::function<void()> openLauncher_;
  std::function<void()> openSettings_;
  std::function<void()> openSnippets_;
  CaffeineController* caffeine_;
  platform::Image defaultImage_;
  platform::Image caffeinatedImage_;
  std::shared_ptr<platform::Menu> menu_;
  std::shared_ptr<platform::MenuItem> caffeineMenuItem_;
  bool showingCountdown_ = false;
  platform::Subscription caffeineObserver_;
};

}  // namespace orlune::app
