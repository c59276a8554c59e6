/*
 * Owns the program's status item and its menu. Construction takes the item from the platform
 * services, builds the menu, and subscribes to keep-awake change notifications, so the item's
 * image and tool tip and the Caffeinate row all follow the switch. Before each opening, the menu's
 * willOpen hook refreshes the launcher row's shortcut from the current hot key. showCountdown and
 * restoreIcon move the button between showing seconds and showing the icon; while a countdown
 * shows, keep-awake changes update only the menu row. The most recently built controller is
 * reachable through shared().
 */
#include "app/status_bar_controller.h"

#include <utility>

#include "app/caffeine_controller.h"
#include "app/caffeine_cup_icon.h"
#include "input/key_codes.h"
#include "platform/image_assets.h"
#include "platform/notifications.h"
#include "platform/services.h"
#include "platform/windows.h"
#include "platform/workspace.h"

namespace orlune::app {
namespace {

// Set by each constructor, and cleared by a destructor only when it still points at that instance,
// so destroying an older controller does not unregister a newer one.
StatusBarController* liveController = nullptr;

// A system symbol at 16×16 as a template image; a missing asset service or symbol gives an empty
// image, returned as it is.
platform::Image menuIcon(std::string_view symbol, std::string_view description) {
  auto* assets = platform::services().imageAssets;
  platform::Image image = assets ? assets->systemSymbol(symbol, description) : platform::Image();
  if (!image) return image;
  return platform::templateImage(platform::resizedImage(image, 16, 16));
}

void activateProgram() {
  if (auto* ws = platform::services().workspace) ws->activateOwnApplication();
}

}  // namespace

StatusBarController::StatusBarController(std::function<void()> openLauncher,
                                         std::function<void()> openSettings,
                                         std::function<void()> openSnippets,
                                         CaffeineController* caffeine)
    : openLauncher_(std::move(openLauncher)),
      openSettings_(std::move(openSettings)),
      openSnippets_(std::move(openSnippets)),
      caffeine_(caffeine ? caffeine : &CaffeineController::shared()) {
  statusItem_ = platform::services().statusBar->statusItem(platform::StatusItem::variableLength);
  defaultImage_ = menuBarImage();
  caffeinatedImage_ = CaffeineCupIcon::image(18);
  // Registered before the menu is built, so anything reached during construction already finds
  // this instance through shared().
  liveController = this;
  if (auto* button = statusItem_->button()) {
    button->setImage(currentBaseImage());
    button->setToolTip(currentToolTip());
  }
  buildMenu();
  statusItem_->setMenu(menu_);
  // Called once here so the launcher row shows the hot key before the menu is first opened.
  menuWillOpen(*menu_);
  syncCaffeineUI();
  // Notifications are delivered on the main queue, and the subscription is kept in
  // caffeineObserver_.
  caffeineObserver_ = platform::notifications().addObserver(
      CaffeineController::didChangeNotification(), nullptr,
      platform::NotificationCenter::Delivery::mainQueue,
      [this](const platform::Notification&) { syncCaffeineUI(); });
}

StatusBarController::~StatusBarController() {
  if (liveController == this) liveController = nullptr;
  // menu() hands the menu out as a shared pointer, and the hook captures this, so the hook is
  // cleared in case the menu lives on after the controller.
  if (menu_) menu_->willOpen = nullptr;
}

StatusBarController* StatusBarController::shared() {
  return liveController;
}

bool StatusBarController::isCaffeinated() const {
  return caffeine_->isCaffeinated();
}

platform::Image StatusBarController::currentBaseImage() const {
  return isCaffeinated() ? caffeinatedImage_ : defaultImage_;
}

std::string StatusBarController::currentToolTip() const {
  return isCaffeinated() ? caffeinatedToolTip : defaultToolTip;
}

void StatusBarController::buildMenu() {
  using platform::MenuItem;
  using namespace input::modifier;
  menu_ = std::make_shared<platform::Menu>();
  menu_->willOpen = [this](platform::Menu& m) { menuWillOpen(m); };

  auto launcher = std::make_shared<MenuItem>(
      "Open Launcher", [this] { openLauncher_(); }, u"");
  launcher->setImage(menuIcon("magnifyingglass", "Open Launcher"));
  menu_->addItem(launcher);
  menu_->addItem(MenuItem::separator());

  caffeineMenuItem_ = std::make_shared<MenuItem>(
      isCaffeinated() ? "Decaffeinate" : "Caffeinate", [this] { caffeine_->toggle(); }, u"c");
  caffeineMenuItem_->setKeyEquivalentModifierMask(command | shift);
  caffeineMenuItem_->setImage(CaffeineCupIcon::image(16));
  menu_->addItem(caffeineMenuItem_);
  menu_->addItem(MenuItem::separator());

  auto snippets = std::make_shared<MenuItem>(
      "Snippets",
      [this] {
        activateProgram();
        openSnippets_();
      },
      u"s");
  snippets->setKeyEquivalentModifierMask(command | shift);
  snippets->setImage(menuIcon("text.badge.plus", "Snippets"));
  menu_->addItem(snippets);

  auto settings = std::make_shared<MenuItem>(
      "Settings",
      [this] {
        activateProgram();
        openSettings_();
      },
      u",");
  settings->setKeyEquivalentModifierMask(command);
  settings->setImage(menuIcon("gearshape", "Settings"));
  menu_->addItem(settings);
  menu_->addItem(MenuItem::separator());

  auto quit = std::make_shared<MenuItem>(
      "Quit orlune",
      [] {
        // Quitting goes through the app shell only when one is registered.
        if (auto* shell = platform::services().appShell) shell->terminate();
      },
      u"q");
  quit->setKeyEquivalentModifierMask(command);
  quit->setImage(menuIcon("power", "Quit"));
  menu_->addItem(quit);
}

void StatusBarController::menuWillOpen(platform::Menu& menu) {
  // Only the launcher row is refreshed; a menu without that title is left alone.
  auto item = menu.itemWithTitle("Open Launcher");
  if (!item) return;
  const auto hotKey = input::LauncherHotKey::current();
  // The key and modifiers are read on each opening, so a hot key changed in Settings shows up the
  // next time the menu opens.
  item->setKeyEquivalent(menuKeyEquivalent(hotKey));
  item->setKeyEquivalentModifierMask(input::maskedModifiers(hotKey.modifiers));
}

std::u16string StatusBarController::menuKeyEquivalent(const input::LauncherHotKey& hotKey) {
  // An invalid hot key or a bare modifier has no key to show, so the row gets an empty key
  // equivalent.
  if (!hotKey.isValid() || hotKey.isBareModifier()) return {};
  return platform::keyEquivalentForKeyCode(hotKey.keyCode);
}

platform::Image StatusBarController::menuBarImage() {
  auto* assets = platform::services().imageAssets;
  if (!assets) return {};
  platform::Image image = assets->assetNamed("MenuBarIcon");
  // The bundled asset is resized to 18×18, while the fallback system symbol is used at its own
  // size; either one becomes a template image.
  if (image)
    image = platform::resizedImage(image, 18, 18);
  else
    image = assets->systemSymbol("rectangle.stack.fill", "orlune");
  return platform::templateImage(image);
}

void StatusBarController::syncCaffeineUI() {
  if (caffeineMenuItem_) {
    caffeineMenuItem_->setTitle(isCaffeinated() ? "Decaffeinate" : "Caffeinate");
    // What is on can always be switched off.
    caffeineMenuItem_->setEnabled(isCaffeinated() || CaffeineController::isAvailable());
    caffeineMenuItem_->setImage(CaffeineCupIcon::image(16));
  }
  // A countdown keeps the item until restoreIcon(), which shows the state of that moment.
  if (showingCountdown_) return;
  if (auto* button = statusItem_->button()) {
    button->setImage(currentBaseImage());
    button->setToolTip(currentToolTip());
  }
}

void StatusBarController::showCountdown(int seconds) {
  showingCountdown_ = true;
  // A variable length lets the item widen to fit the seconds text.
  statusItem_->setLength(platform::StatusItem::variableLength);
  auto* button = statusItem_->button();
  if (!button) return;
  // The image is cleared so only the number shows.
  button->setImage(platform::Image());
  button->setTitle(std::to_string(seconds));
  button->setFont(platform::ButtonFont{13, true, 600});
  button->setToolTip("Timed capture in " + std::to_string(seconds));
}

void StatusBarController::restoreIcon() {
  showingCountdown_ = false;
  auto* button = statusItem_->button();
  if (!button) return;
  // The countdown title is cleared, and the image and tool tip are taken from the keep-awake state
  // as it is now.
  button->setTitle("");
  button->setImage(currentBaseImage());
  button->setToolTip(currentToolTip());
}

}  // namespace orlune::app
