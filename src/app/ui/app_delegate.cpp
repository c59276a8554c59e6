/*
 * Builds and wires the program's long-lived components once launching finishes, then keeps the
 * event tap, the registered hot keys and the reserved switch chords in line with the settings
 * until quit. Every callback handed to another component either goes through weakly or locks a
 * weak_ptr itself, so it does nothing once the delegate is gone. For that reason the delegate must
 * already be owned by a shared_ptr when applicationDidFinishLaunching runs. Registered system hot
 * keys take precedence: the tap handles a launcher or window-command chord only when the matching
 * registrar has not registered it. Defaults changes and settings imports both lead to
 * reconcileSettingsBackedServices on the main queue, and a tap that cannot start is retried on a
 * repeating timer.
 */
#include "app/ui/app_delegate.h"

#include <cstdlib>
#include <cstring>

#include "app/caffeine_controller.h"
#include "app/defaults.h"
#include "app/fn_usage_suppression.h"
#include "app/login_item.h"
#include "app/status_bar_controller.h"
#include "app/window_bridges.h"
#include "app/window_chrome.h"
#include "clipboard/clipboard_history_store.h"
#include "input/hotkey_tap.h"
#include "launcher/app_catalog.h"
#include "launcher/launcher_engine.h"
#include "launcher/ui/launcher_controller.h"
#include "platform/accessibility.h"
#include "platform/defaults.h"
#include "platform/notifications.h"
#include "platform/screens.h"
#include "platform/services.h"
#include "platform/windows.h"
#include "platform/workspace.h"
#include "snippets/snippet_expander.h"
#include "snippets/snippet_store.h"
#include "snippets/ui/snippet_list_view.h"
#include "snippets/ui/snippets_view.h"
#include "settings/ui/settings_window.h"
#include "switcher/switcher_engine.h"
#include "switcher/ui/switcher_panel_controller.h"
#include "windows/launcher_hotkey_registrar.h"
#include "windows/window_command_hotkey_registrar.h"
#include "windows/window_manager.h"

namespace orlune::app {
namespace {

// Adapts the platform screen service to the window manager's Displays. Both lambdas look up
// platform::services().screens on every call instead of once, so each call reflects what the
// service reports at that moment. A missing service gives an empty list and no main screen rather
// than a failure.
windows::Displays platformDisplays() {
  auto convert = [](const platform::Screen& s) {
    return windows::Screen{s.displayNumber, s.frame, s.visibleFrame};
  };
  windows::Displays displays;
  displays.screens = [convert] {
    windows::ScreenList list;
    if (auto* screens = platform::services().screens)
      for (const auto& s : screens->screens()) list.push_back(convert(s));
    return list;
  };
  displays.mainScreen = [convert]() -> std::optional<windows::Screen> {
    auto* screens = platform::services().screens;
    auto main = screens ? screens->mainScreen() : std::nullopt;
    if (!main) return std::nullopt;
    return convert(*main);
  };
  return displays;
}

// Only the exact value "1" turns UI testing on, so "true", "yes" or "01" do not. An unset variable
// comes back null and reads as off.
bool uiTestingRequested() {
  const char* value = std::getenv(AppDelegate::uiTestingVariable);
  return value && std::strcmp(value, "1") == 0;
}

// A callback that reaches the delegate only while it exists.
template <class F>
auto weakly(const std::weak_ptr<AppDelegate>& weak, F f) {
  // The lock is taken on every call. The wrapper always returns void, so callbacks that must
  // answer with a bool, such as the should-handle predicates below, lock the weak_ptr by hand
  // instead.
  return [weak, f](auto&&... args) {
    if (auto self = weak.lock()) f(*self, std::forward<decltype(args)>(args)...);
  };
}

}  // namespace

// These four exist from construction, so engine(), windowManager(), clipboardHistory() and
// appCatalog() are valid at once. The other owned members stay null until launching finishes, and
// some stay null for good under UI testing.
AppDelegate::AppDelegate()
    : engine_(std::make_unique<switcher::SwitcherEngine>()),
      appCatalog_(std::make_unique<launcher::AppCatalog>()),
      windowManager_(std::make_unique<windows::WindowManager>(platformDisplays())),
      clipboardHistory_(std::make_unique<clipboard::ClipboardHistoryStore>()) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {
  settings::registerCmdTabDefaults();
  platform::workspace().setOwnActivationPolicy(platform::ActivationPolicy::accessory);
  FnUsageSuppression::repairInterruptedRestoreIfNeeded();

  // Under UI testing only a status bar with no-op actions is made. No hot keys, tap, expander,
  // observers or controllers exist, which is why later methods check each of these pointers for
  // null.
  if (uiTestingRequested()) {
    statusBar_ = std::make_unique<StatusBarController>([] {}, [] {}, [] {});
    return;
  }

  LoginItem::syncWithDefaults();

  // This is empty when the delegate is not owned by a shared_ptr, and then every callback built
  // from it does nothing.
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  // The switcher offers its utility entry only while ownWindows finds a visible or minimised
  // titled window.
  engine_->shouldShowOrluneUtilityEntry = [weak] {
    auto self = weak.lock();
    return self && !self->ownWindows().empty();
  };
  engine_->activateOrluneUtilityWindows =
      weakly(weak, [](AppDelegate& d) { d.bringOwnWindowsToFront(); });
  engine_->closeOrluneUtilityWindows = weakly(weak, [](AppDelegate& d) { d.closeOwnWindows(); });

  panelController_ = std::make_unique<switcher::ui::SwitcherPanelController>(*engine_);
  launcherController_ = std::make_unique<launcher::ui::LauncherController>(
      *appCatalog_, *windowManager_, *clipboardHistory_,
      weakly(weak, [](AppDelegate& d) { d.showSettings(); }),
      weakly(weak, [](AppDelegate& d) { d.showSnippets(); }));

  launcherHotKeys_ = std::make_unique<windows::LauncherHotKeyRegistrar>(
      weakly(weak, [](AppDelegate& d) { d.handleLauncherHotKey(); }));
  // The registrar and the tap share this one callback, so a window command behaves the same
  // whichever route fires it. It acts on whichever application is frontmost at the moment it
  // fires.
  auto runCommand = weakly(weak, [](AppDelegate& d, windows::WindowCommand command) {
    d.windowManager_->perform(command, platform::workspace().frontmostApplication());
  });
  windowHotKeys_ = std::make_unique<windows::WindowCommandHotKeyRegistrar>(runCommand);
  // Both registrars reconcile before the tap exists, so the tap's should-handle predicates can
  // defer to whatever was registered here from the first event on.
  launcherHotKeys_->reconcile();
  windowHotKeys_->reconcile();

  statusBar_ = std::make_unique<StatusBarController>(
      weakly(weak, [](AppDelegate& d) { d.handleLauncherHotKey(); }),
      weakly(weak, [](AppDelegate& d) { d.showSettings(); }),
      weakly(weak, [](AppDelegate& d) { d.showSnippets(); }));

  hotKeyTap_ = std::make_shared<input::HotKeyTap>(*engine_);
  hotKeyTap_->onPermissionDenied =
      weakly(weak, [](AppDelegate& d) { d.promptForAccessibilityIfNeeded(); });
  hotKeyTap_->onLauncherHotKey = weakly(weak, [](AppDelegate& d) { d.handleLauncherHotKey(); });
  // The tap handles the launcher chord itself unless a system hot key is registered for it. The
  // registered route then owns the press, so one press never opens the launcher twice.
  hotKeyTap_->shouldHandleLauncherHotKey = [weak] {
    auto self = weak.lock();
    return !self || !self->launcherHotKeys_ || !self->launcherHotKeys_->isRegistered();
  };
  hotKeyTap_->onWindowCommand = runCommand;
  // This is the same rule as for the launcher, applied per command: only commands whose system hot
  // key is not registered are handled by the tap.
  hotKeyTap_->shouldHandleWindowCommand = [weak](windows::WindowCommand command) {
    auto self = weak.lock();
    return !self || !self->windowHotKeys_ || !self->windowHotKeys_->isRegistered(command);
  };
  // These three hold the expander itself, not the delegate, so they never outlive it.
  expander_ = snippets::SnippetExpander::make(snippets::SnippetStore::shared(), platform::defaults());
  // The lambdas capture this shared_ptr copy rather than the delegate, so the expander lives as
  // long as the tap holds them.
  auto expander = expander_;
  hotKeyTap_->onTypedKeyDown = [expander](const platform::Event& event, std::int64_t keyCode) {
    return expander->record(event, keyCode);
  };
  hotKeyTap_->onMouseDown = [expander] { expander->resetBuffer(); };
  hotKeyTap_->onGlobalCommandFired = [expander] { expander->resetBuffer(); };

  // One callback serves both observers, and the notification itself is ignored: any change
  // reconciles everything.
  auto reconcile = weakly(weak, [](AppDelegate& d, const platform::Notification&) {
    d.reconcileSettingsBackedServices();
  });
  defaultsObserver_ = platform::notifications().addObserver(
      std::string(platform::UserDefaults::didChangeNotification), nullptr,
      platform::NotificationCenter::Delivery::mainQueue, reconcile);
  settingsImportObserver_ = platform::notifications().addObserver(
      std::string(settings::orluneSettingsImported), nullptr,
      platform::NotificationCenter::Delivery::mainQueue, reconcile);

  // holdingForSwitch_ mirrors whether a hold is in force, so a selection update that keeps the
  // same open or closed state does nothing.
  switchHold_ = engine_->selection.subscribe(weakly(
      weak, [](AppDelegate& d, const std::optional<std::int64_t>& selection) {
        auto* taps = platform::services().eventTaps;
        // Without an event-tap service no hold is ever taken, and holdingForSwitch_ stays false.
        if (!taps || selection.has_value() == d.holdingForSwitch_) return;
        d.holdingForSwitch_ = selection.has_value();
        if (!d.holdingForSwitch_) {
          taps->hold(platform::EventTaps::Hold::none);
        } else if (!taps->hold(platform::EventTaps::Hold::keysAndPointer)) {
          // Another program has the keyboard: no switch can be steered, so none opens.
          d.holdingForSwitch_ = false;
          // The cancel is queued rather than made inside this selection callback. A fresh weak_ptr
          // is taken because d is only borrowed for the length of this call.
          platform::dispatch().async([weak = d.weak_from_this()] {
            if (auto self = weak.lock()) self->engine_->cancel();
          });
        }
      }));

  // This first reconcile starts the tap, sets the chord reservation and, when the tap fails,
  // begins the Accessibility retry.
  reconcileEventTap();
}

// The observers are dropped first so that a late defaults change cannot restart the tap or
// re-register hot keys during teardown. The retry timer is stopped before the tap so that no tick
// starts it again.
void AppDelegate::applicationWillTerminate() {
  defaultsObserver_.reset();
  settingsImportObserver_.reset();
  if (accessibilityRetry_) {
    accessibilityRetry_->invalidate();
    accessibilityRetry_.reset();
  }
  if (hotKeyTap_) hotKeyTap_->stop();
  CaffeineController::shared().decaffeinate();
  FnUsageSuppression::restoreIfOwned();
  // Settings are saved shortly after each change; what is still waiting goes out now.
  platform::defaults().flush();
}

// The registrars are checked for null because under UI testing launching stops before they are
// made.
void AppDelegate::reconcileSettingsBackedServices() {
  if (launcherHotKeys_) launcherHotKeys_->reconcile();
  reconcileEventTap();
  if (windowHotKeys_) windowHotKeys_->reconcile();
}

void AppDelegate::reconcileEventTap() {
  // started is false both when there is no tap and when start fails; in either case no switch
  // chords get reserved.
  bool started = hotKeyTap_ && hotKeyTap_->start();
  if (auto* taps = platform::services().eventTaps) {
    using input::keycode::tab;
    namespace modifier = input::modifier;
    // Command-Tab and Command-Shift-Tab are reserved only while the tap runs and the switcher is
    // enabled. Otherwise an empty span is passed in their place, so no chord stays reserved
    // without a running tap to handle it.
    static constexpr platform::EventTaps::Chord switchChords[] = {
        {tab, modifier::command}, {tab, modifier::command | modifier::shift}};
    const bool reserve = started && settings::switcherEnabled();
    taps->reserveChords(reserve ? std::span(switchChords) : std::span<const platform::EventTaps::Chord>());
  }
  // Where the system has no event taps, no permission can bring them: nothing to retry.
  if (!started && platform::services().eventTaps) scheduleAccessibilityRetry();
  // A switch that is open when the switcher is turned off gets cancelled.
  if (!settings::switcherEnabled()) engine_->cancel();
}

// At most one timer exists, since a second call while one is pending returns at once. Each tick
// reports trust to onAccessibilityRetry and, once the process is trusted, tries to start the tap.
// The timer is stopped and released only when start succeeds, so a trusted process whose start
// still fails keeps retrying every 1.5 seconds.
void AppDelegate::scheduleAccessibilityRetry() {
  if (accessibilityRetry_) return;
  std::weak_ptr<AppDelegate> weak = weak_from_this();
  // The closure cannot capture the timer it is passed to. This cell is therefore filled with a
  // weak handle after scheduling, which lets a tick that finds the delegate gone stop its own
  // timer without the closure keeping it alive.
  auto timer = std::make_shared<std::weak_ptr<platform::Timer>>();
  accessibilityRetry_ =
      platform::dispatch().scheduleTimer(accessibilityRetryInterval, true, [weak, timer] {
        auto self = weak.lock();
        if (!self) {
          if (auto t = timer->lock()) t->invalidate();
          return;
        }
        auto* ax = platform::services().accessibility;
        bool trusted = ax && ax->isProcessTrusted();
        if (self->onAccessibilityRetry) self->onAccessibilityRetry(trusted);
        if (!trusted) return;
        if (self->hotKeyTap_ && self->hotKeyTap_->start()) {
          self->accessibilityRetry_->invalidate();
          self->accessibilityRetry_.reset();
        }
      });
  *timer = accessibilityRetry_;
}

void AppDelegate::promptForAccessibilityIfNeeded() {
  auto* ax = platform::services().accessibility;
  // The prompt appears at most once per run. It is skipped when the process is already trusted or
  // there is no Accessibility service.
  if (didPromptForAccessibility_ || !ax || ax->isProcessTrusted()) return;
  didPromptForAccessibility_ = true;
  ax->promptForTrust();
}

void AppDelegate::handleLauncherHotKey() {
  // Every route to the launcher comes through here; the typed word starts afresh.
  if (expander_) expander_->resetBuffer();
  if (launcherController_) launcherController_->toggle();
}

// This is null before launching finishes and under UI testing.
launcher::LauncherEngine* AppDelegate::launcherEngine() {
  return launcherController_ ? &launcherController_->engine() : nullptr;
}

// Going through the bridge activates the program first. The bridge then uses its stored action,
// which OrluneApp::body sets to openSettingsWindow.
void AppDelegate::showSettings() {
  SettingsWindowBridge::shared().openSettings();
}

void AppDelegate::openSettingsWindow() {
  if (!settingsWindow_) settingsWindow_ = std::make_unique<settings::ui::SettingsWindow>();
  settingsWindow_->open();
}

// The window and its view are built on the first call and reused after that, and snippetsView_
// keeps the content view alive for the window.
void AppDelegate::showSnippets() {
  if (!snippetsWindow_) {
    platform::WindowStyle style;
    style.titled = style.closable = style.miniaturizable = style.resizable = true;
    snippetsWindow_ = platform::services().windows->makeWindow("snippets", style);
    snippetsWindow_->setTitle("Snippets");
    snippetsWindow_->setFrame(platform::Rect{0, 0, 720, 460}, false);
    WindowChrome::setCenteredTitle("Snippets", *snippetsWindow_);
    snippetsView_ = std::make_unique<snippets::ui::SnippetsView>(snippets::SnippetStore::shared());
    snippetsWindow_->setContentView(snippetsView_.get());
  }
  platform::workspace().activateOwnApplication();
  // A window that is open (also minimised) stays where the person put it.
  const bool opening = !snippetsWindow_->isVisible() && !snippetsWindow_->isMiniaturized();
  if (opening) {
    if (auto* screens = platform::services().screens) {
      if (auto main = screens->mainScreen()) {
        auto visible = main->visibleFrame;
        auto size = snippetsWindow_->frame().size;
        snippetsWindow_->setFrame(
            platform::Rect{visible.midX() - size.width / 2, visible.midY() - size.height / 2,
                           size.width, size.height},
            false);
      }
    }
  }
  snippetsWindow_->makeKeyAndOrderFront();
  snippetsWindow_->orderFrontRegardless();
  // Opened with snippets, the keyboard starts in the list, where the arrows choose one.
  if (opening && !snippets::SnippetStore::shared().snippets.get().empty())
    snippetsView_->list()->setFocus(Qt::ActiveWindowFocusReason);
}

// The filter follows appWindows() order, and the result is empty when there is no window service.
std::vector<platform::Window*> AppDelegate::ownWindows() const {
  std::vector<platform::Window*> out;
  auto* server = platform::services().windows;
  if (!server) return out;
  for (auto* window : server->appWindows()) {
    const auto& style = window->style();
    // Panels never count; a window without a title bar cannot become key.
    bool canBecomeKey = !style.panel && style.titled;
    if (canBecomeKey && (window->isVisible() || window->isMiniaturized())) out.push_back(window);
  }
  return out;
}

void AppDelegate::bringOwnWindowsToFront() {
  platform::workspace().activateOwnApplication();
  // A minimised window is restored before it is ordered front, so each listed window ends up on
  // screen.
  for (auto* window : ownWindows()) {
    if (window->isMiniaturized()) window->deminiaturize();
    window->makeKeyAndOrderFront();
    window->orderFrontRegardless();
  }
}

// performClose goes first and gives the window its normal close handling. Any window still visible
// or minimised afterwards is then closed directly with close().
void AppDelegate::closeOwnWindows() {
  for (auto* window : ownWindows()) {
    window->performClose();
    if (window->isVisible() || window->isMiniaturized()) window->close();
  }
}

}  // namespace orlune::app
