/*
 * Exercises the two registrars that turn stored shortcut settings into system hot keys on the
 * simulated desktop. LauncherHotKeyRegistrar handles the single launcher shortcut, and
 * WindowCommandHotKeyRegistrar handles one shortcut per window command. Each test writes settings
 * to the simulated defaults, calls reconcile, and inspects the simulated hot-key service: its
 * registrations, its call count and its handlers. Presses and raw identifiers are fed through the
 * service, and the dispatch queue is run so handlers fire. Nothing changes in the service until
 * reconcile is called after a settings write.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/defaults.h"
#include "support/sim_fixture.h"
#include "windows/launcher_hotkey_registrar.h"
#include "windows/window_command_hotkey_registrar.h"

namespace orlune::windows {
namespace {

using Cmd = WindowCommand::Case;

using platform::Array;
using platform::Dictionary;
using platform::HotKeyIdentifier;

// These are modifier bits as stored in the settings. The service receives them in another
// encoding: the tests expect kOption to register as 0x800, kCommand as 0x100, and kControl with
// kOption as 0x1800.
constexpr std::int64_t kCommand = 0x100000, kOption = 0x80000, kControl = 0x40000,
                       kCapsLock = 0x10000;
// The signatures of the two registrars' hot keys. The launcher always uses number 1, and each
// window command uses its hot-key ID.
constexpr std::uint32_t kLauncher = platform::fourCharCode("orll");
constexpr std::uint32_t kWindows = platform::fourCharCode("orlw");

class HotKeyRegistrarTest : public testing::SimDesktopTest {
 protected:
  // Every test starts with a valid launcher shortcut, key 49 with Option, so a registrar has
  // something to register before any test changes it.
  HotKeyRegistrarTest() { setLauncherShortcut(49, kOption); }

  void setLauncherShortcut(std::int64_t keyCode, std::int64_t modifiers) {
    desktop.defaults.set("launcherHotKeyKeyCode", keyCode);
    desktop.defaults.set("launcherHotKeyModifiers", modifiers);
  }
  void setWindowShortcuts(Dictionary shortcuts) {
    desktop.defaults.set("windowCommandShortcuts", std::move(shortcuts));
  }
  // Returns the service's registration for one signature and number, or nothing when that pair is
  // not registered.
  std::optional<platform::sim::SimHotKeys::Registration> registered(std::uint32_t signature,
                                                                    std::uint32_t number) {
    return desktop.hotKeys.registration({signature, number});
  }

  // The handlers given to the registrars count launcher presses and record window commands here.
  int launcherPresses = 0;
  std::vector<WindowCommand> commands;
};

TEST_F(HotKeyRegistrarTest, LauncherShortcutFollowsTheSettings) {
  LauncherHotKeyRegistrar registrar([this] { ++launcherPresses; });
  EXPECT_FALSE(registered(kLauncher, 1));
  // The registrar reads the settings only when reconcile is called.
  registrar.reconcile();
  auto r = registered(kLauncher, 1);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->keyCode, 49u);
  EXPECT_EQ(r->modifiers, 0x800u);
  EXPECT_TRUE(registrar.isRegistered());

  // The press still matches with Caps Lock held, so Caps Lock is not among the compared modifiers.
  // The handler runs only once the dispatch queue drains.
  EXPECT_TRUE(desktop.hotKeys.takeKeyPress(49, kOption | kCapsLock));
  desktop.dispatch.runUntilIdle();
  EXPECT_EQ(launcherPresses, 1);

  // An unchanged shortcut leaves the system alone.
  int calls = desktop.hotKeys.systemCalls();
  registrar.reconcile();
  // No service call is made when the registered shortcut already equals the stored one.
  EXPECT_EQ(desktop.hotKeys.systemCalls(), calls);

  // The answer compares with the settings as they read now.
  setLauncherShortcut(49, kCommand);
  EXPECT_FALSE(registrar.isRegistered());
  registrar.reconcile();
  EXPECT_TRUE(registrar.isRegistered());
  // The old registration is replaced, not kept beside the new one. Only one remains, and the
  // Option press no longer matches.
  ASSERT_EQ(desktop.hotKeys.registrations().size(), 1u);
  EXPECT_EQ(desktop.hotKeys.registrations()[0].modifiers, 0x100u);
  EXPECT_FALSE(desktop.hotKeys.takeKeyPress(49, kOption));
}

TEST_F(HotKeyRegistrarTest, LauncherShortcutsThatMustNotBecomeSystemHotKeys) {
  LauncherHotKeyRegistrar registrar([this] { ++launcherPresses; });
  // Each refused pair must leave the registrar unregistered and the service empty. Because the
  // earlier valid shortcut is never reconciled, nothing is ever registered here.
  const std::pair<std::int64_t, std::int64_t> refused[] = {
      {55, 0},          // bare Command key
      {49, 0},          // a plain key
      {49, kCapsLock},  // valid, but none of the four modifiers
      {-1, kOption},    // key codes the service cannot take
      {std::int64_t{1} << 32, kOption},
  };
  for (auto [keyCode, modifiers] : refused) {
    SCOPED_TRACE(keyCode);
    setLauncherShortcut(keyCode, modifiers);
    registrar.reconcile();
    EXPECT_FALSE(registrar.isRegistered());
    EXPECT_TRUE(desktop.hotKeys.registrations().empty());
  }
}

TEST_F(HotKeyRegistrarTest, LauncherHandlerAnswersOnlyItsOwnIdentifier) {
  LauncherHotKeyRegistrar registrar([this] { ++launcherPresses; });
  registrar.reconcile();
  // A false answer means the handler did not take the event, so a wrong signature or a wrong
  // number is left for other handlers.
  EXPECT_FALSE(desktop.hotKeys.deliver({kWindows, 1}));
  EXPECT_FALSE(desktop.hotKeys.deliver({kLauncher, 2}));
  EXPECT_EQ(launcherPresses, 0);
  EXPECT_TRUE(desktop.hotKeys.deliver({kLauncher, 1}));
  EXPECT_EQ(launcherPresses, 1);
}

TEST_F(HotKeyRegistrarTest, WindowShortcutsRegisterUnderTheirCommandNumbers) {
  setWindowShortcuts({{"leftHalf", Array{123, kControl | kOption}},
                      {"restore", Array{6, kCommand | kOption}},
                      {"maximize", Array{36, kCommand | kControl}}});
  desktop.defaults.set("windowCommandsDisabled", platform::stringArrayValue({"maximize"}));
  WindowCommandHotKeyRegistrar registrar([this](WindowCommand c) { commands.push_back(c); });
  registrar.reconcile();

  // Number 1 and number 24 are the first and last places in the command table, for leftHalf and
  // restore.
  auto left = registered(kWindows, 1);
  ASSERT_TRUE(left);
  EXPECT_EQ(left->keyCode, 123u);
  EXPECT_EQ(left->modifiers, 0x1800u);
  EXPECT_TRUE(registered(kWindows, 24));
  // Disabling a command hides it from the launcher only.
  EXPECT_TRUE(registrar.isRegistered(Cmd::maximize));
  EXPECT_TRUE(registrar.isRegistered(Cmd::leftHalf));
  // rightHalf has no stored entry, so it gets no registration.
  EXPECT_FALSE(registrar.isRegistered(Cmd::rightHalf));

  EXPECT_TRUE(desktop.hotKeys.takeKeyPress(123, kControl | kOption));
  desktop.dispatch.runUntilIdle();
  EXPECT_EQ(commands, std::vector<WindowCommand>{Cmd::leftHalf});
}

TEST_F(HotKeyRegistrarTest, ReconcileTouchesOnlyChangedShortcuts) {
  setWindowShortcuts({{"leftHalf", Array{123, kControl | kOption}},
                      {"rightHalf", Array{124, kControl | kOption}}});
  WindowCommandHotKeyRegistrar registrar([this](WindowCommand c) { commands.push_back(c); });
  registrar.reconcile();
  auto left = registered(kWindows, 1);
  ASSERT_TRUE(left);

  // A write of another setting (a switch's recents) leaves the system alone.
  int calls = desktop.hotKeys.systemCalls();
  desktop.defaults.set("switcherRecentApplications", platform::stringArrayValue({"alpha"}));
  registrar.reconcile();
  EXPECT_EQ(desktop.hotKeys.systemCalls(), calls);
  auto same = registered(kWindows, 1);
  ASSERT_TRUE(same);
  // The same ref shows that the registration was left in place, not redone.
  EXPECT_EQ(same->ref, left->ref);

  // A changed shortcut is replaced; the unchanged one keeps its registration.
  setWindowShortcuts({{"leftHalf", Array{123, kControl | kOption}},
                      {"rightHalf", Array{125, kControl | kOption}}});
  registrar.reconcile();
  // The unchanged leftHalf keeps its original ref, while rightHalf is re-registered with key 125.
  EXPECT_EQ(registered(kWindows, 1)->ref, left->ref);
  ASSERT_TRUE(registered(kWindows, 2));
  EXPECT_EQ(registered(kWindows, 2)->keyCode, 125u);

  setWindowShortcuts({{"rightHalf", Array{124, kControl | kOption}}});
  registrar.reconcile();
  // A command whose entry disappears from the settings is unregistered.
  EXPECT_FALSE(registrar.isRegistered(Cmd::leftHalf));
  EXPECT_TRUE(registrar.isRegistered(Cmd::rightHalf));
  EXPECT_EQ(desktop.hotKeys.registrations().size(), 1u);
}

// Shortcuts that move between commands end as a fresh registration in table order
// would leave them: an earlier command wins a shared shortcut, swapped ones both work.
TEST_F(HotKeyRegistrarTest, MovedShortcutsEndAsAFreshRegistrationWould) {
  struct Case {
    const char* what;
    Dictionary before, after;
    std::vector<std::pair<Cmd, std::uint32_t>> expected;  // command, key code (0: none)
  };
  const Case cases[] = {
      {"swapped",
       {{"leftHalf", Array{123, kControl}}, {"rightHalf", Array{124, kControl}}},
       {{"leftHalf", Array{124, kControl}}, {"rightHalf", Array{123, kControl}}},
       {{Cmd::leftHalf, 124}, {Cmd::rightHalf, 123}}},
      {"an earlier command takes a later one's shortcut",
       {{"leftHalf", Array{123, kControl}}, {"rightHalf", Array{124, kControl}}},
       {{"leftHalf", Array{124, kControl}}, {"rightHalf", Array{124, kControl}}},
       {{Cmd::leftHalf, 124}, {Cmd::rightHalf, 0}}},
      {"a shared shortcut freed by the earlier command",
       {{"leftHalf", Array{124, kControl}}, {"rightHalf", Array{124, kControl}}},
       {{"leftHalf", Array{123, kControl}}, {"rightHalf", Array{124, kControl}}},
       {{Cmd::leftHalf, 123}, {Cmd::rightHalf, 124}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setWindowShortcuts(c.before);
    // Each case gets a fresh registrar, so only the second reconcile applies the change from
    // before to after.
    WindowCommandHotKeyRegistrar registrar([this](WindowCommand w) { commands.push_back(w); });
    registrar.reconcile();
    setWindowShortcuts(c.after);
    registrar.reconcile();
    for (auto [command, keyCode] : c.expected) {
      const WindowCommand w{command};
      auto r = registered(kWindows, w.hotKeyID());
      EXPECT_EQ(registrar.isRegistered(w), keyCode != 0);
      // A key code of 0 in the expected list means the command must end with no registration.
      EXPECT_EQ(r ? r->keyCode : 0u, keyCode);
    }
  }
}

TEST_F(HotKeyRegistrarTest, EarlierRegistrationsKeepASharedShortcut) {
  setWindowShortcuts({{"leftHalf", Array{49, kOption}},
                      {"rightHalf", Array{124, kControl}},
                      {"topHalf", Array{124, kControl}}});
  LauncherHotKeyRegistrar launcher([this] { ++launcherPresses; });
  WindowCommandHotKeyRegistrar windows([this](WindowCommand c) { commands.push_back(c); });
  launcher.reconcile();
  // The launcher is reconciled first and holds 49 with Option, so leftHalf's identical shortcut is
  // refused. Of the two commands sharing Control+124, the earlier one in table order, rightHalf,
  // keeps it.
  windows.reconcile();
  EXPECT_TRUE(launcher.isRegistered());
  EXPECT_FALSE(windows.isRegistered(Cmd::leftHalf));
  EXPECT_TRUE(windows.isRegistered(Cmd::rightHalf));
  EXPECT_FALSE(windows.isRegistered(Cmd::topHalf));
}

TEST_F(HotKeyRegistrarTest, UnusableWindowShortcutsAreSkippedAndTheRestRegister) {
  setWindowShortcuts({{"leftHalf", Array{-1, kControl}},
                      {"rightHalf", Array{std::int64_t{1} << 32, kControl}},
                      {"topHalf", Array{4, kCapsLock}},
                      {"bottomHalf", Array{55, 0}},
                      {"center", Array{8, kControl}}});
  WindowCommandHotKeyRegistrar registrar([this](WindowCommand c) { commands.push_back(c); });
  // Only center registers. The other entries are skipped: the out-of-range key codes −1 and 2^32,
  // Caps Lock alone, and key 55 with no modifier.
  registrar.reconcile();
  ASSERT_EQ(desktop.hotKeys.registrations().size(), 1u);
  EXPECT_TRUE(registrar.isRegistered(Cmd::center));
}

TEST_F(HotKeyRegistrarTest, WithoutAHandlerNothingIsRegistered) {
  setWindowShortcuts({{"leftHalf", Array{123, kControl | kOption}}});
  // When installing the event handler fails, neither registrar registers anything.
  desktop.hotKeys.failHandlerInstallation = true;
  LauncherHotKeyRegistrar launcher([this] { ++launcherPresses; });
  WindowCommandHotKeyRegistrar windows([this](WindowCommand c) { commands.push_back(c); });
  launcher.reconcile();
  windows.reconcile();
  EXPECT_TRUE(desktop.hotKeys.registrations().empty());
  // So the event tap keeps serving both shortcuts.
  EXPECT_FALSE(launcher.isRegistered());
  EXPECT_FALSE(windows.isRegistered(Cmd::leftHalf));
}

TEST_F(HotKeyRegistrarTest, APressWhoseRegistrationWentRunsNothing) {
  setWindowShortcuts({{"leftHalf", Array{123, kControl | kOption}}});
  WindowCommandHotKeyRegistrar registrar([this](WindowCommand c) { commands.push_back(c); });
  registrar.reconcile();
  // The press is queued before the shortcut is removed. After the second reconcile, draining the
  // queue runs no command, and a later delivery for the old identifier is refused.
  EXPECT_TRUE(desktop.hotKeys.takeKeyPress(123, kControl | kOption));
  setWindowShortcuts({});
  registrar.reconcile();
  desktop.dispatch.runUntilIdle();
  EXPECT_TRUE(commands.empty());
  EXPECT_FALSE(desktop.hotKeys.deliver({kWindows, 1}));
}

TEST_F(HotKeyRegistrarTest, ReleasingARegistrarGivesEverythingBack) {
  setWindowShortcuts({{"leftHalf", Array{123, kControl | kOption}}});
  {
    LauncherHotKeyRegistrar launcher([this] { ++launcherPresses; });
    WindowCommandHotKeyRegistrar windows([this](WindowCommand c) { commands.push_back(c); });
    launcher.reconcile();
    windows.reconcile();
    EXPECT_EQ(desktop.hotKeys.registrations().size(), 2u);
    // Each registrar installs its own handler, so two registrars give two handlers.
    EXPECT_EQ(desktop.hotKeys.handlerCount(), 2u);
  }
  // Destroying the registrars at the end of the block unregisters their hot keys and removes their
  // handlers.
  EXPECT_TRUE(desktop.hotKeys.registrations().empty());
  EXPECT_EQ(desktop.hotKeys.handlerCount(), 0u);
}

}  // namespace
}  // namespace orlune::windows
