/*
 * Tests the application delegate on a simulated desktop. It covers launch order and shutdown, the
 * UI-testing mode, accessibility prompting and retrying, snippet expansion through the event tap,
 * the switcher's and hot keys' reactions to settings writes, the program's own windows as switcher
 * entries, the launcher toggles and the menu commands. The fixture starts two sample applications
 * before every test; a test starts the delegate itself through launch(), and the destructor
 * terminates whatever delegate is left. A separate test with its own desktop checks that shutting
 * down saves pending settings.
 */
#include "app/ui/app_delegate.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>

#include "app/caffeine_controller.h"
#include "app/defaults.h"
#include "app/ui/orlune_app.h"
#include "clipboard/clipboard_history_store.h"
#include "input/hotkey_tap.h"
#include "input/key_codes.h"
#include "launcher/ui/launcher_controller.h"
#include "snippets/snippet_expander.h"
#include "snippets/snippet_store.h"
#include "snippets/ui/snippets_view.h"
#include "settings/ui/settings_window.h"
#include "platform/ui/qt_windows.h"
#include "platform/windows.h"
#include "snippets/ui/rich_snippet_editor.h"
#include "snippets/ui/snippet_list_view.h"
#include "support/sim_fixture.h"
#include "support/temp_folder.h"
#include "switcher/switcher_engine.h"
#include "windows/launcher_hotkey_registrar.h"
#include "windows/window_command.h"
#include "windows/window_command_hotkey_registrar.h"

namespace orlune::app {
namespace {

using input::keycode::leftCommand;
using input::keycode::tab;

// Every test starts with the two sample applications, Atlas and Quill, already launched and the
// dispatch queue drained.
class AppDelegateTest : public orlune::testing::SimDesktopTest {
 protected:
  AppDelegateTest() {
    // Each application gets a name and a bundle identifier derived from it. Tests look the
    // applications up by name later.
    for (const char* name : {"Atlas", "Quill"}) {
      platform::sim::AppTraits traits;
      traits.name = name;
      traits.bundleIdentifier = std::string("com.example.") + name;
      desktop.workspace.launch(traits);
    }
    desktop.dispatch.runUntilIdle();
  }
  // Terminates only a delegate still held, then drains the queue so deferred shutdown work runs
  // before the delegate is released.
  ~AppDelegateTest() override {
    if (delegate) delegate->applicationWillTerminate();
    desktop.dispatch.runUntilIdle();
    delegate.reset();
    // The Snippets window made the shared library over this desktop's settings.
    snippets::SnippetStore::resetShared();
  }
  // Construction, finishing launch and a drained queue, so every launch effect has happened when a
  // test continues.
  void launch() {
    delegate = std::make_shared<AppDelegate>();
    delegate->applicationDidFinishLaunching();
    desktop.dispatch.runUntilIdle();
  }
  // Counts log records in the "hotkey" category. The tests read any such record as the event tap
  // having been tried.
  int tapLogLines() const {
    int n = 0;
    for (const auto& r : desktop.logger.records) n += r.category == "hotkey";
    return n;
  }

  // Unsets the UI-testing variable for each test, so the environment cannot switch the delegate
  // into its reduced mode. Tests needing the mode set it in their own scope.
  orlune::testing::ScopedEnv uiTesting{AppDelegate::uiTestingVariable, std::nullopt};
  std::shared_ptr<AppDelegate> delegate;
};

TEST_F(AppDelegateTest, StartsInOrderWithTheEventTapLast) {
  std::vector<std::string> order;
  // Each simulated effect checks, when it fires, what must already exist or must not exist yet.
  desktop.loginItem.onEffect = [&](const std::string&) {
    // The login item comes before any system hot key or status item.
    EXPECT_TRUE(desktop.hotKeys.registrations().empty());
    EXPECT_TRUE(desktop.statusBar.records.empty());
    order.push_back("login item");
  };
  // The status bar may record several times. Only the first record in a run adds an entry and
  // checks the hot keys and the tap.
  desktop.statusBar.onRecord = [&](const std::string&) {
    if (order.empty() || order.back() != "status item") {
      EXPECT_FALSE(desktop.hotKeys.registrations().empty()) << "hot keys before the status item";
      EXPECT_EQ(tapLogLines(), 0) << "the event tap comes last";
      order.push_back("status item");
    }
  };
  // Any log record counts as the tap starting, so nothing else may log during launch or the order
  // comparison fails.
  desktop.logger.onLog = [&](const platform::sim::LogRecord&) { order.push_back("event tap"); };

  launch();

  EXPECT_EQ(order, (std::vector<std::string>{"login item", "status item", "event tap"}));
  EXPECT_EQ(desktop.workspace.ownActivationPolicy(), platform::ActivationPolicy::accessory);
  EXPECT_TRUE(delegate->launcherHotKeys()->isRegistered());
  EXPECT_TRUE(delegate->hotKeyTap()->isRunning());
  // The simulated desktop is trusted by default, so no accessibility prompt is expected.
  EXPECT_EQ(desktop.accessibility.promptCount, 0);
}

TEST_F(AppDelegateTest, ShutDownStopsTapsObserversAndKeepAwake) {
  launch();
  // Keep-awake takes a power hold; checking it is held first makes the empty list after shutdown
  // meaningful.
  CaffeineController::shared().caffeinate();
  desktop.dispatch.runUntilIdle();
  ASSERT_FALSE(desktop.power.held.empty());

  delegate->applicationWillTerminate();
  desktop.dispatch.runUntilIdle();

  EXPECT_FALSE(delegate->hotKeyTap()->isRunning());
  EXPECT_FALSE(delegate->hotKeyTap()->isCaptureTapRunning());
  EXPECT_TRUE(desktop.power.held.empty());
  // Observers are gone: a settings write no longer reaches the hot keys.
  int calls = desktop.hotKeys.systemCalls();
  desktop.defaults.set(settings::keys::switcherEnabled.key, false);
  desktop.dispatch.runUntilIdle();
  EXPECT_EQ(desktop.hotKeys.systemCalls(), calls);
  delegate.reset();
}

TEST_F(AppDelegateTest, UiTestingModeCreatesOnlyTheStatusItem) {
  struct Case {
    const char* value;
    bool onlyStatusItem;
  } cases[] = {{"1", true}, {"true", false}, {"01", false}};
  for (const auto& c : cases) {
    orlune::testing::ScopedEnv env(AppDelegate::uiTestingVariable, std::string(c.value));
    // Reset per case, so the register-call count reflects only this case's launch.
    desktop.loginItem.registerCalls = 0;
    desktop.loginItem.state = platform::LoginItemStatus::notRegistered;
    launch();
    EXPECT_NE(delegate->statusBar(), nullptr) << c.value;
    EXPECT_EQ(delegate->hotKeyTap() == nullptr, c.onlyStatusItem) << c.value;
    EXPECT_EQ(delegate->panelController() == nullptr, c.onlyStatusItem) << c.value;
    EXPECT_EQ(desktop.loginItem.registerCalls == 0, c.onlyStatusItem) << c.value;
    // Each case terminates and releases its delegate before the next one launches.
    delegate->applicationWillTerminate();
    delegate.reset();
    desktop.dispatch.runUntilIdle();
  }
}

TEST_F(AppDelegateTest, TheClipboardHistoryRecordsFromConstructionOnEvenInUiTesting) {
  orlune::testing::ScopedEnv env(AppDelegate::uiTestingVariable, std::string("1"));
  auto quill = desktop.workspace.find("Quill");
  ASSERT_TRUE(quill);
  // The copy happens before the delegate exists. The single entry below shows the history reads
  // the pasteboard at construction, without a launch.
  desktop.pasteboard.copyText(*quill, "before start");
  delegate = std::make_shared<AppDelegate>();
  auto& history = delegate->clipboardHistory();
  ASSERT_EQ(history.entries->size(), 1u);
  EXPECT_EQ(history.entries->front().content, "before start");
  // Its files are the simulated desktop's, never the user's.
  EXPECT_EQ(history.persistenceURL().parent_path(), std::filesystem::path(desktop.folders.dataFolder()));

  delegate->applicationDidFinishLaunching();
  desktop.pasteboard.copyText(*quill, "after start");
  // Advancing by exactly one poll interval lets the store check the pasteboard once after launch.
  desktop.dispatch.advance(clipboard::ClipboardHistoryStore::pollInterval);
  EXPECT_EQ(history.entries->front().content, "after start");
}

TEST_F(AppDelegateTest, UntrustedLaunchPromptsOnceAndRetriesUntilTrusted) {
  desktop.setAccessibilityTrusted(false);
  launch();
  EXPECT_EQ(desktop.accessibility.promptCount, 1);
  EXPECT_TRUE(delegate->isRetryingAccessibility());
  EXPECT_FALSE(delegate->hotKeyTap()->isRunning());

  // Settings writes try the tap again but never prompt twice.
  desktop.defaults.set("anything", 1);
  // Simulated time passes over any retry ticks; the count stays at one prompt.
  desktop.dispatch.advance(4.5);
  EXPECT_EQ(desktop.accessibility.promptCount, 1);
  EXPECT_FALSE(delegate->hotKeyTap()->isRunning());

  desktop.setAccessibilityTrusted(true);
  // Trust alone does not start the tap. After 1.4 more seconds it is still off, and 0.2 seconds
  // later the retry has started it.
  desktop.dispatch.advance(1.4);
  EXPECT_FALSE(delegate->hotKeyTap()->isRunning()) << "waits for the next tick";
  desktop.dispatch.advance(0.2);
  EXPECT_TRUE(delegate->hotKeyTap()->isRunning());
  EXPECT_FALSE(delegate->isRetryingAccessibility());
}

TEST_F(AppDelegateTest, AbsentEventTapsAreNotARefusedPermission) {
  // As on a desktop without global event taps: with the other services present
  // (untrusted), and with none of taps, hot keys and accessibility at all.
  for (bool onlyTapsAbsent : {true, false}) {
    desktop.setAccessibilityTrusted(false);
    auto services = desktop.services();
    // The tap and the event poster are removed in both cases. The second case also drops hot keys
    // and accessibility.
    services.eventTaps = nullptr;
    services.eventPoster = nullptr;
    if (!onlyTapsAbsent) {
      services.hotKeys = nullptr;
      services.accessibility = nullptr;
    }
    platform::install(services);
    // Cleared after installing, so the tap-log count below covers only this launch.
    desktop.logger.records.clear();
    launch();
    desktop.defaults.set("anything", 1);
    desktop.dispatch.advance(4.5);

    EXPECT_EQ(desktop.accessibility.promptCount, 0) << onlyTapsAbsent;
    EXPECT_FALSE(delegate->isRetryingAccessibility()) << onlyTapsAbsent;
    EXPECT_FALSE(delegate->hotKeyTap()->isRunning()) << onlyTapsAbsent;
    EXPECT_EQ(tapLogLines(), 0) << "no tap was tried: " << onlyTapsAbsent;
    EXPECT_NE(delegate->statusBar(), nullptr) << onlyTapsAbsent;
    // The launcher's system hot key is registered only in the case where the hot-key service
    // remains.
    EXPECT_EQ(delegate->launcherHotKeys()->isRegistered(), onlyTapsAbsent);
    delegate->applicationWillTerminate();
    delegate.reset();
  }
}

TEST_F(AppDelegateTest, TypingThroughTheEventTapExpandsSnippets) {
  launch();
  // A snippet with the keyword "sig" that expands to "Best".
  snippets::SnippetStore::shared().add("Signature", "sig", {snippets::SnippetContentBlock::text("Best")});
  desktop.dispatch.runUntilIdle();
  auto quill = desktop.workspace.find("Quill");
  ASSERT_TRUE(quill);
  auto type = [&](std::string_view keys) {
    // US key codes of ";", "s", "i", "g" and the space.
    for (char c : keys) desktop.events.typeKey(c == ';' ? 41 : c == 's' ? 1 : c == 'i' ? 34 : c == 'g' ? 5 : 49);
    desktop.dispatch.runUntilIdle();
  };

  // The trigger ends the word and is sent again, marked: the tap lets it by unrecorded.
  type(";sig;");
  // The keyword and its leading trigger are replaced by the expansion, and the closing trigger is
  // typed back after it.
  EXPECT_EQ(quill->text, u"Best;");
  // After an expansion, the expander holds no partial word.
  EXPECT_EQ(delegate->expander()->currentWordText(), "");

  // A mouse-down and the launcher shortcut each start the word afresh.
  type(";si");
  desktop.events.click();
  type("g ");
  type(";si");
  delegate->handleLauncherHotKey();  // shows the launcher
  delegate->handleLauncherHotKey();  // and hides it again
  desktop.dispatch.runUntilIdle();
  type("g ");
  // Neither interrupted ";sig " was expanded, so both stay as typed after the first expansion.
  EXPECT_EQ(quill->text, u"Best;;sig ;sig ");
}

TEST_F(AppDelegateTest, TurningTheSwitcherOffCancelsASwitchInProgress) {
  launch();
  // Holding Command and typing Tab opens the switcher.
  desktop.events.pressKey(leftCommand);
  desktop.events.typeKey(tab);
  desktop.dispatch.runUntilIdle();
  ASSERT_TRUE(delegate->engine().isVisible());

  desktop.defaults.set(settings::keys::switcherEnabled.key, false);
  desktop.dispatch.runUntilIdle();
  EXPECT_FALSE(delegate->engine().isVisible());
  // Releasing the key leaves the simulated keyboard without a held modifier.
  desktop.events.releaseKey(leftCommand);
}

TEST_F(AppDelegateTest, ImportedSettingsReRegisterTheHotKeys) {
  launch();
  windows::WindowCommand center(windows::WindowCommand::Case::center);
  // Another holder has Control-Command-C, so the command's registration is refused.
  auto other = desktop.hotKeys.registerHotKey(8, 0x1100, {platform::fourCharCode("othr"), 1});
  ASSERT_TRUE(other);
  // The shortcut is stored as an array of two integers under the command's name.
  platform::Dictionary shortcuts{
      {"center", platform::Array{std::int64_t{8}, std::int64_t{0x140000}}}};
  desktop.defaults.set(settings::keys::windowCommandShortcuts.key, shortcuts);
  desktop.dispatch.runUntilIdle();
  // The write reconciled, but the registration was refused.
  EXPECT_FALSE(delegate->windowHotKeys()->isRegistered(center));

  // Let go behind the store's back: the import's announcement reconciles, and the
  // command takes its shortcut.
  desktop.hotKeys.unregisterHotKey(*other);
  // Releasing the key directly writes no setting, so only this notification can cause the
  // reconcile.
  desktop.notifications.post(std::string(settings::orluneSettingsImported));
  desktop.dispatch.runUntilIdle();
  EXPECT_TRUE(delegate->windowHotKeys()->isRegistered(center));
}

// On real windows: opened with snippets, the keyboard starts in the list, whose arrows
// choose a snippet; in the editor Tab types a tab and Ctrl+Tab moves on.
TEST_F(AppDelegateTest, TheSnippetsWindowOpensWithTheListFocused) {
  // A real Qt window server replaces the simulated one for this test.
  platform::qt::QtWindowServer qtWindows;
  auto services = desktop.services();
  services.windows = &qtWindows;
  platform::install(services);
  launch();
  auto& store = snippets::SnippetStore::shared();
  store.add("Home", "home", {snippets::SnippetContentBlock::text("12 Rue de la Paix")});
  store.add("Sig", "sig", {snippets::SnippetContentBlock::text("Best regards")});
  delegate->showSnippets();
  auto* view = delegate->snippetsView();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view->window()));
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(view->list()));
  // The first Down moves from the first snippet to the second; the second Down stays on the last
  // of the two.
  QTest::keyClick(view->list(), Qt::Key_Down);
  QTest::keyClick(view->list(), Qt::Key_Down);
  EXPECT_EQ(view->titleField()->text(), "Sig");
  QTest::keyClick(view->list(), Qt::Key_Up);
  EXPECT_EQ(view->titleField()->text(), "Home");

  QWidget* text = view->editor()->findChild<QTextEdit*>();
  ASSERT_TRUE(text);
  text->setFocus();
  QTest::keyClick(text, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), text) << "Tab types a tab";
  // The tab character is in the text, not just kept in focus.
  EXPECT_TRUE(static_cast<QTextEdit*>(text)->toPlainText().contains(u'\t'));
  QTest::keyClick(text, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_NE(QApplication::focusWidget(), text) << "Ctrl+Tab leaves the editor";
  text->setFocus();
  QTest::keyClick(text, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_NE(QApplication::focusWidget(), text) << "and Ctrl+Shift+Tab leaves it backwards";

  // The program ends while the real windows' server still stands.
  delegate->applicationWillTerminate();
  desktop.dispatch.runUntilIdle();
  delegate.reset();
  // Reinstalling the simulated services leaves them in place for the fixture's teardown.
  platform::install(desktop.services());
}

TEST_F(AppDelegateTest, OwnWindowsJoinTheSwitcherAsOneEntry) {
  launch();
  delegate->showSnippets();
  auto* view = delegate->snippetsView();
  // A second show must reuse the existing window and view.
  delegate->showSnippets();
  // One window on the desktop (the panels aside), and the program counts it once.
  auto windows = desktop.windows.windows();
  EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                          [](const auto* w) { return !w->style().panel; }),
            1);
  ASSERT_EQ(delegate->ownWindows().size(), 1u);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(delegate->snippetsView(), view) << "the window and its content are made once";
  EXPECT_EQ(delegate->ownWindows()[0]->contentView(), static_cast<QWidget*>(view));
  // Activating another application makes the program's window a switcher entry rather than the
  // front one.
  desktop.workspace.activate(desktop.workspace.find("Atlas")->processIdentifier());
  desktop.dispatch.runUntilIdle();

  // Stepping forward opens the switcher and fills its entries.
  delegate->engine().step(true);
  const auto& entries = *delegate->engine().entries;
  auto utility =
      std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.isOrluneUtility; });
  ASSERT_NE(utility, entries.end());
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                          [](const auto& e) { return e.isOrluneUtility; }),
            1);
  delegate->engine().select(utility - entries.begin());
  // Quitting the utility entry closes the windows instead of quitting the program.
  delegate->engine().quitSelected();
  EXPECT_TRUE(delegate->ownWindows().empty()) << "quitting the entry closes the windows";
}

TEST_F(AppDelegateTest, AMinimisedWindowKeepsItsEntryAndComesBackWhereItWas) {
  launch();
  delegate->showSnippets();
  auto* snippets = desktop.windows.find("snippets");
  ASSERT_NE(snippets, nullptr);
  const platform::Rect moved{40, 60, 720, 460};
  // The window is moved away from the centre, so a later re-centring would show up in its frame.
  snippets->setFrame(moved, true);
  snippets->miniaturize();
  desktop.workspace.activate(desktop.workspace.find("Atlas")->processIdentifier());
  desktop.dispatch.runUntilIdle();
  // The minimised window still counts as one of the program's own windows.
  EXPECT_EQ(delegate->ownWindows().size(), 1u);

  // Committing the entry restores the window.
  delegate->engine().step(true);
  const auto& entries = *delegate->engine().entries;
  auto utility =
      std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.isOrluneUtility; });
  ASSERT_NE(utility, entries.end());
  delegate->engine().select(utility - entries.begin());
  // Committing the utility entry must un-minimise the window and make it key.
  EXPECT_TRUE(delegate->engine().commit());
  EXPECT_TRUE(snippets->isVisible());
  EXPECT_FALSE(snippets->isMiniaturized());
  EXPECT_TRUE(snippets->isKeyWindow());

  // Opening it while minimised brings it back without centring it.
  snippets->miniaturize();
  delegate->showSnippets();
  EXPECT_TRUE(snippets->isVisible());
  // The frame is still the moved one, so showing did not centre the window.
  EXPECT_EQ(snippets->frame(), moved);
}

TEST_F(AppDelegateTest, ClosingOwnWindowsAsksEachFirstThenClosesItAnyway) {
  struct Case {
    bool agrees;
    bool minimised;
  } cases[] = {{true, false}, {false, false}, {false, true}};
  launch();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.agrees);
    delegate->showSnippets();
    auto* snippets = desktop.windows.find("snippets");
    int asked = 0;
    // Counts the questions; the answer comes from the case.
    snippets->setShouldClose([&] {
      ++asked;
      return c.agrees;
    });
    if (c.minimised) snippets->miniaturize();
    // The delegate supplies this callback to the engine; the test fails early if it is missing.
    ASSERT_TRUE(delegate->engine().closeOrluneUtilityWindows);
    delegate->engine().closeOrluneUtilityWindows();
    EXPECT_EQ(asked, 1) << "asked as its close button would";
    // Even a refusal ends with the window hidden, not minimised and gone from the list.
    EXPECT_FALSE(snippets->isVisible());
    EXPECT_FALSE(snippets->isMiniaturized());
    EXPECT_TRUE(delegate->ownWindows().empty());
  }
}

TEST_F(AppDelegateTest, TheStatusMenuAndTheShortcutBothToggleTheLauncher) {
  launch();
  auto* launcher = delegate->launcherController();
  ASSERT_NE(launcher, nullptr);
  EXPECT_EQ(delegate->launcherEngine(), &launcher->engine());
  // Chooses the status menu's item by its title.
  ASSERT_TRUE(desktop.statusBar.item()->choose("Open Launcher"));
  desktop.dispatch.runUntilIdle();
  EXPECT_TRUE(launcher->isVisible());
  EXPECT_TRUE(desktop.workspace.ownApplicationActive());

  // Option-Space, through its system hot key.
  desktop.events.pressKey(input::keycode::leftOption);
  desktop.events.typeKey(input::keycode::space);
  desktop.events.releaseKey(input::keycode::leftOption);
  desktop.dispatch.runUntilIdle();
  EXPECT_FALSE(launcher->isVisible());
  // Hiding the launcher hands activation back to Quill.
  EXPECT_EQ(desktop.workspace.frontmostApplication()->localizedName(), "Quill");
}

TEST_F(AppDelegateTest, MenuCommandsOpenTheWindowsThroughTheBridges) {
  launch();
  OrluneApp application(delegate);
  // The body is built before the menu commands are read.
  application.body();
  auto commands = application.menuCommands();
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].title, "Settings");
  EXPECT_EQ(commands[0].keyEquivalent, ",");
  EXPECT_EQ(commands[0].modifiers, input::modifier::command);
  EXPECT_EQ(commands[1].title, "Snippets");
  EXPECT_EQ(commands[1].keyEquivalent, "s");
  EXPECT_EQ(commands[1].modifiers, input::modifier::command | input::modifier::shift);

  // The Snippets command opens one window and activates the program.
  commands[1].action();
  EXPECT_EQ(delegate->ownWindows().size(), 1u);
  EXPECT_TRUE(desktop.workspace.ownApplicationActive());
  // The Settings window opens through its bridge, not the standard actions.
  commands[0].action();
  // No standard action was sent to the application shell.
  EXPECT_TRUE(desktop.appShell.sentActions.empty());
  ASSERT_EQ(delegate->ownWindows().size(), 2u);
  EXPECT_TRUE(delegate->settingsWindow()->isVisible());
  // The window's title is checked after the queue drains.
  desktop.dispatch.runUntilIdle();
  EXPECT_EQ(delegate->settingsWindow()->window()->title(), "Settings");
}

}  // namespace
}  // namespace orlune::app

namespace orlune::app {
namespace {

// Stores nothing on load and records every dictionary it is asked to save, always reporting
// success.
class CountingPersistence final : public platform::DefaultsPersistence {
 public:
  explicit CountingPersistence(std::vector<platform::Dictionary>& saves) : saves_(saves) {}
  platform::Dictionary load() override { return {}; }
  bool save(const platform::Dictionary& stored) override {
    saves_.push_back(stored);
    return true;
  }

 private:
  std::vector<platform::Dictionary>& saves_;
};

TEST(AppDelegateShutDown, SavesTheSettingsStillWaitingToBeSaved) {
  std::vector<platform::Dictionary> saves;
  // A desktop of its own, so the counting persistence can be injected; the fixture's desktop
  // cannot take it.
  platform::sim::SimDesktop desktop(std::make_unique<CountingPersistence>(saves));
  desktop.install();
  orlune::testing::ScopedEnv uiTesting{AppDelegate::uiTestingVariable, std::nullopt};
  auto delegate = std::make_shared<AppDelegate>();
  delegate->applicationDidFinishLaunching();
  desktop.dispatch.runUntilIdle();
  desktop.defaults.set("mouseScrollNavigationEnabled", true);
  // Taken after the write, so the check below counts only saves made during shutdown.
  const auto before = saves.size();

  delegate->applicationWillTerminate();  // no time passes: only the shut-down saves
  // Exactly one save, and it carries the value written just before termination.
  ASSERT_EQ(saves.size(), before + 1);
  EXPECT_EQ(saves.back().at("mouseScrollNavigationEnabled"), platform::Value(true));
}

}  // namespace
}  // namespace orlune::app
