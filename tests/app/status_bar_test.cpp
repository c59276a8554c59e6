/*
 * Tests StatusBarController on the simulated desktop. It covers the menu's rows, their key
 * equivalents and images, and the button's image and tool tip, and how these follow
 * CaffeineController's keep-awake state and the saved launcher hot key. start builds the
 * controller with three callbacks that only count runs and passes it the fixture's
 * CaffeineController. Turning keep-awake on waits for the simulated power system's answer on the
 * dispatch queue, so tests run it until idle before looking, while turning it off shows at once. A
 * countdown replaces the icon with a number until restoreIcon brings back the image that fits the
 * current state.
 */
#include "app/caffeine_controller.h"
#include "app/defaults.h"
#include "app/status_bar_controller.h"
#include "input/key_codes.h"
#include "platform/defaults.h"
#include "platform/sim/sim_status_item.h"
#include "support/sim_fixture.h"

namespace orlune::app {
namespace {

using input::LauncherHotKey;
using platform::sim::imageName;
namespace mod = input::modifier;

class StatusBarTest : public testing::SimDesktopTest {
 protected:
  // Runs before any start, so reads the controller makes while building its menu see the
  // registered defaults.
  StatusBarTest() { settings::registerCmdTabDefaults(); }
  StatusBarController& start() {
    // Replaces any earlier controller. The three callbacks only count runs, so a test can tell
    // which menu action fired.
    controller = std::make_unique<StatusBarController>([this] { ++launcherRuns; },
                                                       [this] { ++settingsRuns; },
                                                       [this] { ++snippetsRuns; }, &caffeine);
    return *controller;
  }
  // button() dereferences without a check, so it is only used while the simulated status bar
  // provides a button.
  platform::sim::SimStatusItem& item() { return *desktop.statusBar.item(); }
  platform::StatusButton& button() { return *item().button(); }
  std::shared_ptr<platform::MenuItem> menuItem(const char* title) {
    return controller->menu()->itemWithTitle(title);
  }

  // Declared before controller, so it is destroyed after the controller that holds a pointer to
  // it.
  CaffeineController caffeine;
  std::unique_ptr<StatusBarController> controller;
  int launcherRuns = 0, settingsRuns = 0, snippetsRuns = 0;
};

TEST_F(StatusBarTest, MenuRowsKeysAndImages) {
  start();
  struct Row {
    const char* title;
    std::u16string key;
    std::uint64_t mask;
    const char* image;
  };
  // A separator is written as a row with a null title. The loop checks separator-ness for every
  // row, but checks title, key, mask and image only for real items.
  const Row rows[] = {
      {"Open Launcher", u" ", mod::option, "symbol:magnifyingglass"},
      {nullptr, u"", 0, "none"},
      {"Caffeinate", u"c", mod::command | mod::shift, "cup-16"},
      {nullptr, u"", 0, "none"},
      {"Snippets", u"s", mod::command | mod::shift, "symbol:text.badge.plus"},
      {"Settings", u",", mod::command, "symbol:gearshape"},
      {nullptr, u"", 0, "none"},
      {"Quit orlune", u"q", mod::command, "symbol:power"},
  };
  const auto& items = controller->menu()->items();
  ASSERT_EQ(items.size(), std::size(rows));
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(items[i]->isSeparator(), rows[i].title == nullptr);
    if (!rows[i].title) continue;
    EXPECT_EQ(items[i]->title(), rows[i].title);
    EXPECT_EQ(items[i]->keyEquivalent(), rows[i].key);
    EXPECT_EQ(items[i]->keyEquivalentModifierMask(), rows[i].mask);
    EXPECT_EQ(imageName(items[i]->image()), rows[i].image);
  }
  EXPECT_EQ(imageName(button().image()), "asset:MenuBarIcon");
  EXPECT_TRUE(platform::isTemplateImage(button().image()));
  EXPECT_EQ(button().toolTip(), "orlune \u2014 Cmd-Tab switcher");
  // shared() tracks the live controller: it returns this one while it exists and null once it is
  // reset.
  EXPECT_EQ(StatusBarController::shared(), controller.get());
  controller.reset();
  EXPECT_EQ(StatusBarController::shared(), nullptr);
}

// Each round first makes another application frontmost, then chooses an item. The recorded suffix
// shows that Open Launcher runs with orlune still inactive, while Snippets and Settings activate
// it first.
TEST_F(StatusBarTest, MenuActions) {
  platform::sim::AppTraits traits;
  traits.name = "Atlas";
  auto atlas = desktop.workspace.launch(traits);
  std::vector<std::string> ran;
  auto action = [&](const char* name) {
    return [&ran, this, name] {
      ran.push_back(std::string(name) +
                    (desktop.workspace.ownApplicationActive() ? " (active)" : " (inactive)"));
    };
  };
  controller = std::make_unique<StatusBarController>(action("launcher"), action("settings"),
                                                     action("snippets"), &caffeine);
  struct Row {
    const char* title;
    const char* runs;
  } rows[] = {{"Open Launcher", "launcher (inactive)"},
              {"Snippets", "snippets (active)"},
              {"Settings", "settings (active)"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    desktop.workspace.activate(atlas->processIdentifier());
    desktop.dispatch.runUntilIdle();
    ASSERT_FALSE(desktop.workspace.ownApplicationActive());
    ran.clear();
    EXPECT_TRUE(item().choose(row.title));
    EXPECT_EQ(ran, std::vector<std::string>{row.runs});
  }
  ran.clear();
  // Quit asks the app shell to terminate instead of calling any of the three callbacks.
  EXPECT_TRUE(item().choose("Quit orlune"));
  EXPECT_EQ(desktop.appShell.terminateRequests, 1);
  EXPECT_TRUE(ran.empty());
}

TEST_F(StatusBarTest, LauncherKeyIsReadEachTimeTheMenuOpens) {
  start();
  // The key is saved after start, so the menu must read it again when it opens rather than keep
  // what it had when built.
  LauncherHotKey{96, mod::control | mod::option}.save();  // F5
  item().openMenu();
  auto launcher = menuItem("Open Launcher");
  EXPECT_EQ(launcher->keyEquivalent(), std::u16string(1, 0xF708));
  EXPECT_EQ(launcher->keyEquivalentModifierMask(), mod::control | mod::option);
}

TEST_F(StatusBarTest, KeyEquivalents) {
  struct Case {
    LauncherHotKey key;
    std::u16string expected;
  };
  // A key with no modifiers, a key code that is itself a modifier, or a code with no printable
  // character gets an empty equivalent. The others map to a single character.
  const Case cases[] = {
      {{49, mod::option}, u" "},
      {{96, mod::control | mod::option}, std::u16string(1, 0xF708)},
      {{90, mod::command}, std::u16string(1, 0xF717)},
      {{126, mod::command}, std::u16string(1, 0xF700)},
      {{0, mod::command}, u"a"},
      {{40, mod::command | mod::shift}, u"k"},
      {{55, 0}, u""},                 // bare modifier
      {{49, 0}, u""},                 // no modifier
      {{0x7FFF, mod::command}, u""},  // nothing printable
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key.keyCode);
    EXPECT_EQ(StatusBarController::menuKeyEquivalent(c.key), c.expected);
  }
}

// What the menu shows beside each item is the chord a person presses here, and that
// chord is the one that runs the item while the menu holds the keyboard.
TEST_F(StatusBarTest, EachItemShowsTheDesktopsChordAndThatChordRunsIt) {
  start();
  LauncherHotKey{49, mod::control | mod::shift}.save();  // recorded as Control+Shift+Space
  item().openMenu();
  struct Row {
    const char* title;
    const char* shown;
    std::int64_t keyCode;
    std::uint64_t flags;
  };
  const Row rows[] = {
      {"Open Launcher", "Ctrl+Shift+Space", 49, mod::control | mod::shift},
      {"Caffeinate", "Shift+Super+C", 8, mod::command | mod::shift},
      {"Snippets", "Shift+Super+S", 1, mod::command | mod::shift},
      {"Settings", "Super+,", 43, mod::command},
      {"Quit orlune", "Super+Q", 12, mod::command},
  };
  const auto& menu = *controller->menu();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    auto shown = menuItem(row.title);
    ASSERT_TRUE(shown);
    EXPECT_EQ(platform::keyEquivalentText(shown->keyEquivalent(), shown->keyEquivalentModifierMask()),
              row.shown);
    // itemForKey finds the item a key code plus flags would run while the menu is open. It must be
    // the same item whose equivalent the row displays.
    EXPECT_EQ(menu.itemForKey(row.keyCode, row.flags), shown);
    // Caps Lock held changes nothing; another modifier, or one fewer, is another chord.
    EXPECT_EQ(menu.itemForKey(row.keyCode, row.flags | mod::capsLock), shown);
    EXPECT_EQ(menu.itemForKey(row.keyCode, row.flags | mod::option), nullptr);
    // flags & (flags - 1) clears the lowest set bit, dropping one modifier. For command|shift it
    // leaves the higher of the two bits, and for command alone it leaves 0.
    EXPECT_EQ(menu.itemForKey(row.keyCode, row.flags & (row.flags - 1)), nullptr);
  }
  // The launcher was recorded with control+shift, so the same key with command+shift matches no
  // item.
  EXPECT_EQ(menu.itemForKey(49, mod::command | mod::shift), nullptr)
      << "Super+Shift+Space is not the launcher shortcut";
}

TEST_F(StatusBarTest, KeepAwakeChangesRetitleAndSwapTheIcon) {
  start();
  caffeine.toggle();  // as the launcher would, with the menu closed
  desktop.dispatch.runUntilIdle();
  // The toggle came from outside the menu, yet the row is retitled and the icon swapped once the
  // power answer is dispatched.
  ASSERT_TRUE(menuItem("Decaffeinate"));
  EXPECT_EQ(imageName(button().image()), "cup-18");
  EXPECT_EQ(button().toolTip(), "orlune \u2014 keeping your Mac awake (caffeinated)");
  // Choosing the retitled row turns keep-awake off at once, with no dispatch run needed.
  EXPECT_TRUE(item().choose("Decaffeinate"));
  EXPECT_TRUE(menuItem("Caffeinate"));
  EXPECT_EQ(imageName(button().image()), "asset:MenuBarIcon");
}

// Found out at start that the system holds no assertion: the item shows as unavailable,
// and keep-awake asked for elsewhere (the launcher) beeps without asking the system.
TEST_F(StatusBarTest, KeepAwakeTheSystemCannotHoldIsShownUnavailable) {
  start();
  EXPECT_TRUE(menuItem("Caffeinate")->isEnabled());
  // Clearing availability does nothing to the menu until availabilityChanged is called and its
  // work dispatched.
  desktop.power.available = false;
  caffeine.availabilityChanged();
  desktop.dispatch.runUntilIdle();
  EXPECT_FALSE(menuItem("Caffeinate")->isEnabled());
  // choose reports true for the disabled row. Across it and the toggle there is no power request
  // and only one beep in total.
  EXPECT_TRUE(item().choose("Caffeinate"));
  caffeine.toggle();
  desktop.dispatch.runUntilIdle();
  EXPECT_EQ(desktop.power.requests, 0);
  EXPECT_EQ(desktop.beeper.count, 1);
  EXPECT_FALSE(caffeine.isCaffeinated());

  // Keep-awake that is on can always be switched off.
  desktop.power.available = true;
  caffeine.availabilityChanged();
  caffeine.caffeinate();
  desktop.dispatch.runUntilIdle();
  // Availability is lost while keep-awake is on. Decaffeinate stays enabled and still works, and
  // the row then goes back to a disabled Caffeinate.
  desktop.power.available = false;
  caffeine.availabilityChanged();
  ASSERT_TRUE(menuItem("Decaffeinate"));
  EXPECT_TRUE(menuItem("Decaffeinate")->isEnabled());
  EXPECT_TRUE(item().choose("Decaffeinate"));
  EXPECT_FALSE(caffeine.isCaffeinated());
  EXPECT_FALSE(menuItem("Caffeinate")->isEnabled());
}

TEST_F(StatusBarTest, MissingAssetFallsBackToSymbolThenNothing) {
  desktop.imageAssets.assets.clear();
  // With the assets gone, menuBarImage falls back to a system symbol. With the symbols also gone
  // it returns none, and the menu items and button then carry no image.
  EXPECT_EQ(imageName(StatusBarController::menuBarImage()), "symbol:rectangle.stack.fill");
  desktop.imageAssets.symbols.clear();
  EXPECT_FALSE(StatusBarController::menuBarImage());
  start();
  EXPECT_FALSE(menuItem("Settings")->image());
  EXPECT_FALSE(button().image());
  // Without any image the item still follows keep-awake.
  caffeine.caffeinate();
  desktop.dispatch.runUntilIdle();  // the system's answer
  // Keep-awake still sets its cup image and tool tip. Turning it off leaves the button with no
  // image, since there is no default one to restore.
  EXPECT_EQ(imageName(button().image()), "cup-18");
  EXPECT_EQ(button().toolTip(), StatusBarController::caffeinatedToolTip);
  caffeine.decaffeinate();
  EXPECT_FALSE(button().image());
  EXPECT_EQ(button().toolTip(), StatusBarController::defaultToolTip);
}

TEST_F(StatusBarTest, CountdownKeepsTheItemUntilRestored) {
  start();
  for (int n = 5; n >= 1; --n) {
    // Each call shows the number and its tool tip in place of the icon. Keep-awake turned on at 3
    // must not bring its icon back before restoreIcon.
    controller->showCountdown(n);
    EXPECT_EQ(button().title(), std::to_string(n));
    EXPECT_EQ(button().toolTip(), "Timed capture in " + std::to_string(n));
    EXPECT_FALSE(button().image());
    if (n == 3) {
      caffeine.toggle();
      desktop.dispatch.runUntilIdle();
    }
  }
  EXPECT_FALSE(button().image()) << "keep-awake does not bring the icon back";
  EXPECT_EQ(button().font(), (platform::ButtonFont{13, true, 600}));
  // Restoring clears the number and shows the caffeinated cup and tool tip, because the state
  // changed during the countdown.
  controller->restoreIcon();
  EXPECT_EQ(button().title(), "");
  EXPECT_EQ(imageName(button().image()), "cup-18");
  EXPECT_EQ(button().toolTip(), StatusBarController::caffeinatedToolTip);
}

TEST_F(StatusBarTest, ItemWithoutButtonStillHasAWorkingMenu) {
  // With no button, the countdown, restore and keep-awake updates must all run without one, and
  // the menu still works.
  desktop.statusBar.providesButton = false;
  start();
  controller->showCountdown(3);
  controller->restoreIcon();
  caffeine.toggle();
  desktop.dispatch.runUntilIdle();
  EXPECT_TRUE(item().choose("Decaffeinate"));
  EXPECT_FALSE(caffeine.isCaffeinated());
}

}  // namespace
}  // namespace orlune::app
