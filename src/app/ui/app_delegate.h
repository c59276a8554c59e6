#pragma once
// The process shell: creates and owns the long-lived components, wires them together
// at launch, keeps the event tap and the system hot keys in line with the settings,
// asks for the Accessibility permission and tears everything down at quit.

#include <functional>
#include <memory>
#include <vector>

#include "platform/dispatch.h"
#include "platform/subscription.h"
#include "platform/windows.h"

namespace orlune::switcher {
class SwitcherEngine;
namespace ui {
class SwitcherPanelController;
}
}  // namespace orlune::switcher
namespace orlune::windows {
class WindowManager;
class LauncherHotKeyRegistrar;
class WindowCommandHotKeyRegistrar;
}  // namespace orlune::windows
namespace orlune::input {
class HotKeyTap;
}
namespace orlune::clipboard {
class ClipboardHistoryStore;
}
namespace orlune::snippets {
class SnippetExpander;
namespace ui {
class SnippetsView;
}
}  // namespace orlune::snippets
namespace orlune::settings::ui {
class SettingsWindow;
}
namespace orlune::launcher {
class AppCatalog;
class LauncherEngine;
namespace ui {
class LauncherController;
}
}  // namespace orlune::launcher

namespace orlune::app {

class StatusBarController;

class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
 public:
  static constexpr const char* uiTestingVariable = "ORLUNE_UI_TESTING";
  static constexpr double accessibilityRetryInterval = 1.5;

  // Creates the switcher model, the application catalog, the window mover and the
  // clipboard history (which starts polling at once); they live as long as the process.
  AppDelegate();
  ~AppDelegate();
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  void applicationDidFinishLaunching();
  void applicationWillTerminate();

  void showSnippets();
  void showSettings();
  // The Settings scene's own opening, which the settings bridge calls.
  void openSettingsWindow();
  settings::ui::SettingsWindow* settingsWindow() { return settingsWindow_.get(); }
  void handleLauncherHotKey();

  // The program's own windows (not panels) that are visible or minimised, in
  // window-list order.
  std::vector<platform::Window*> ownWindows() const;

  switcher::SwitcherEngine& engine() { return *engine_; }
  windows::WindowManager& windowManager() { return *windowManager_; }
  clipboard::ClipboardHistoryStore& clipboardHistory() { return *clipboardHistory_; }
  launcher::AppCatalog& appCatalog() { return *appCatalog_; }
  // The launcher panel's owner and its model, made at launch.
  launcher::ui::LauncherController* launcherController() { return launcherController_.get(); }
  launcher::LauncherEngine* launcherEngine();
  switcher::ui::SwitcherPanelController* panelController() { return panelController_.get(); }
  StatusBarController* statusBar() { return statusBar_.get(); }
  input::HotKeyTap* hotKeyTap() { return hotKeyTap_.get(); }
  snippets::SnippetExpander* expander() { return expander_.get(); }
  windows::LauncherHotKeyRegistrar* launcherHotKeys() { return launcherHotKeys_.get(); }
  windows::WindowCommandHotKeyRegistrar* windowHotKeys() { return windowHotKeys_.get(); }
  // The Snippets window's content, once the window exists.
  snippets::ui::SnippetsView* snippetsView() { return snippetsView_.get(); }
  bool isRetryingAccessibility() const { return accessibilityRetry_ != nullptr; }
  // Hears each tick of the Accessibility retry with whether the process was trusted.
  std::function<void(bool trusted)> onAccessibilityRetry;

 private:
  void reconcileSettingsBackedServices();
  void reconcileEventTap();
  void scheduleAccessibilityRetry();
  void promptForAccessibilityIfNeeded();
  void bringOwnWindowsToFront();
  void closeOwnWindows();

  // Made at construction.
  std::unique_ptr<switcher::SwitcherEngine> engine_;
  std::unique_ptr<launcher::AppCatalog> appCatalog_;  // scans at once
  std::unique_ptr<windows::WindowManager> windowManager_;
  std::unique_ptr<clipboard::ClipboardHistoryStore> clipboardHistory_;

  // Made at launch.
  std::unique_ptr<switcher::ui::SwitcherPanelController> panelController_;
  std::unique_ptr<launcher::ui::LauncherController> launcherController_;
  std::unique_ptr<windows::LauncherHotKeyRegistrar> launcherHotKeys_;
  std::unique_ptr<windows::WindowCommandHotKeyRegistrar> windowHotKeys_;
  std::shared_ptr<snippets::SnippetExpander> expander_;
  std::shared_ptr<input::HotKeyTap> hotKeyTap_;
  std::unique_ptr<StatusBarController> statusBar_;
  std::shared_ptr<platform::Timer> accessibilityRetry_;
  std::unique_ptr<snippets::ui::SnippetsView> snippetsView_;  // before its window: goes last
  std::shared_ptr<platform::Window> snippetsWindow_;
  std::unique_ptr<settings::ui::SettingsWindow> settingsWindow_;
  platform::Subscription defaultsObserver_;
  platform::Subscription settingsImportObserver_;
  // Holds the keyboard and pointer while a switch is open, where taps cannot take keys.
  platform::Subscription switchHold_;
  bool holdingForSwitch_ = false;
  bool didPromptForAccessibility_ = false;
};

}  // namespace orlune::app
