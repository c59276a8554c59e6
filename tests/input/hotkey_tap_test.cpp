/*
 * Checks how the main event tap routes each key, scroll and mouse event between the switcher, the
 * launcher and window-command shortcuts, the typed-key callback and the applications. Each test
 * drives simulated hardware through the `TapTest` fixture and lets the dispatch queue run with
 * `settle()`. It then reads the switcher's selection, the fixture's log of callbacks, the keys
 * handed to the typed-key callback and the key-downs that reached applications. The order is
 * Command+Tab first, then the launcher shortcut, then window commands, and last the typed-key
 * rule. Only keys that no earlier rule swallowed reach the application.
 */
#include "input/hotkey_tap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "input/synthetic_event.h"
#include "tap_fixture.h"
#include "windows/window_command.h"

namespace orlune::input {
namespace {

using platform::Event;
using platform::EventType;
using windows::WindowCommand;
using Keys = std::vector<std::int64_t>;

using MainTapTest = TapTest;

// The running list is Gamma, Beta, Alpha, so a first Tab moves from the front entry to Beta. Each
// later Tab advances one place and wraps from Alpha back to Gamma. Shift+Tab steps the other way.
// The switcher commits and activates the selection only when Command itself goes up.
TEST_F(MainTapTest, CommandTabStepsOncePerPressAndCommandReleaseCommits) {
  startWithoutCaptureTap();
  events.pressKey(keycode::leftCommand);
  events.typeKey(keycode::tab);
  settle();
  EXPECT_EQ(selected(), "Beta");
  events.typeKey(keycode::tab, /*autorepeats=*/3);  // a held Tab steps once
  settle();
  EXPECT_EQ(selected(), "Alpha");
  events.typeKey(keycode::tab);
  settle();
  EXPECT_EQ(selected(), "Gamma");
  events.pressKey(keycode::leftShift);
  events.typeKey(keycode::tab);
  settle();
  EXPECT_EQ(selected(), "Alpha");
  events.releaseKey(keycode::leftShift);  // Command still held: no commit
  settle();
  EXPECT_EQ(selected(), "Alpha");
  events.releaseKey(keycode::leftCommand);
  settle();
  EXPECT_EQ(selected(), "hidden");
  EXPECT_EQ(frontmost(), "Alpha");
  // Tabs never reach the application or the expander; modifier changes pass.
  EXPECT_EQ(appKeyDowns(), Keys{});
  EXPECT_EQ(typed, Keys{});
  EXPECT_EQ(std::count(log.begin(), log.end(), "fired"), 7);
}

// The HID flags report Command and Shift as held, but the Tab event carries no flags. The tap
// still treats it as Shift+Command+Tab, so the switcher opens one step backward from Gamma and
// wraps to Alpha.
TEST_F(MainTapTest, TabCountsCommandAndShiftHeldPhysicallyWhenTheEventLacksThem) {
  startWithoutCaptureTap();
  events.setHidFlags(modifier::command | modifier::shift);
  events.deliver(events.makeKeyboardEvent(keycode::tab, true));
  settle();
  EXPECT_EQ(selected(), "Alpha");  // backward from the front: the last entry
  // Other keys count only the event and the last modifier change.
  events.deliver(events.makeKeyboardEvent(keycode::q, true));
  settle();
  EXPECT_EQ(appKeyDowns(), Keys{keycode::q});
}

// With the switcher turned off, Command+Tab is only an ordinary key. The typed-key callback sees
// it, does not swallow it, and so the application receives it.
TEST_F(MainTapTest, WithTheSwitcherDisabledCommandTabGoesOnToTheOtherRules) {
  desktop.defaults.set("switcherEnabled", false);
  startWithoutCaptureTap();
  events.pressKey(keycode::leftCommand);
  events.typeKey(keycode::tab);
  settle();
  EXPECT_EQ(selected(), "hidden");
  EXPECT_EQ(typed, Keys{keycode::tab});
  EXPECT_EQ(appKeyDowns(), Keys{keycode::tab});
}

// Option+Space is bound both to the launcher and to the leftHalf command. Only the launcher runs,
// and the key is swallowed before any application sees it.
TEST_F(MainTapTest, LauncherShortcutWinsOverAWindowCommandOnTheSameKeys) {
  WindowCommand::setShortcut(LauncherHotKey{keycode::space, modifier::option},
                             WindowCommand::Case::leftHalf);
  startWithoutCaptureTap();
  events.pressKey(keycode::leftOption);
  events.typeKey(keycode::space);
  settle();
  EXPECT_EQ(log, (Log{"fired", "launcher"}));
  EXPECT_EQ(appKeyDowns(), Keys{});
}

// When `shouldHandleLauncherHotKey` declines, the first press is not logged and does not reach the
// typed-key callback, yet it still reaches the application. The later auto-repeat goes through the
// typed-key rule and also reaches the application, which makes two key-downs.
TEST_F(MainTapTest, LauncherShortcutLeftToItsHotKeySkipsTheExpanderButRepeatsGoOn) {
  tap->shouldHandleLauncherHotKey = [] { return false; };
  startWithoutCaptureTap();
  events.pressKey(keycode::leftOption);
  events.pressKey(keycode::space);
  EXPECT_EQ(typed, Keys{});
  // An auto-repeat is no launcher shortcut: it reaches the typed-key rule.
  events.repeatKey(keycode::space);
  settle();
  EXPECT_EQ(typed, Keys{keycode::space});
  EXPECT_EQ(log, Log{});
  EXPECT_EQ(appKeyDowns(), (Keys{keycode::space, keycode::space}));
}

// `typeKey(h, 1)` sends a key-down and one auto-repeat, and the window command runs for each, with
// a "fired" before each run. Once `shouldHandleWindowCommand` declines, the same chord logs
// nothing and falls through to the typed-key rule.
TEST_F(MainTapTest, WindowCommandRunsHeldRepeatsAndFallsThroughWhenLeftToItsHotKey) {
  WindowCommand::setShortcut(LauncherHotKey{keycode::h, modifier::control | modifier::option},
                             WindowCommand::Case::rightHalf);
  startWithoutCaptureTap();
  events.pressKey(keycode::leftControl);
  events.pressKey(keycode::leftOption);
  events.typeKey(keycode::h, 1);
  settle();
  EXPECT_EQ(log, (Log{"fired", "fired", "window rightHalf", "window rightHalf"}));
  EXPECT_EQ(typed, Keys{});

  log.clear();
  tap->shouldHandleWindowCommand = [](WindowCommand) { return false; };
  events.typeKey(keycode::h);
  settle();
  EXPECT_EQ(log, Log{});
  EXPECT_EQ(typed, Keys{keycode::h});  // the expander sees it
  EXPECT_EQ(appKeyDowns(), Keys{keycode::h});
}

// The tap keeps the shortcuts it decoded only until the store changes: every write, by
// whatever road (a settings row, an import writing the stored values, a removal), is
// seen by the very next key.
TEST_F(MainTapTest, AChangeOfTheStoredShortcutsIsSeenByTheNextKey) {
  const auto controlOption = modifier::control | modifier::option;
  startWithoutCaptureTap();
  events.pressKey(keycode::leftControl);
  events.pressKey(keycode::leftOption);
  // Clears the log and the typed keys before each press, so each expectation sees only that one
  // press.
  auto press = [&](std::int64_t key) {
    log.clear();
    typed.clear();
    events.typeKey(key);
    settle();
  };
  // No shortcut is stored on Control+Option+V yet, so nothing is logged.
  press(keycode::v);
  EXPECT_EQ(log, Log{});

  WindowCommand::setShortcut(LauncherHotKey{keycode::v, controlOption},
                             WindowCommand::Case::leftHalf);
  press(keycode::v);
  EXPECT_EQ(log, (Log{"fired", "window leftHalf"}));

  // The stored dictionary written whole, as an import does: the old key is free again.
  platform::Dictionary imported;
  // Each stored entry maps a command's name to an array of key code and modifier word. This entry
  // binds maximize to Control+Option+K.
  imported.emplace("maximize", platform::Array{std::int64_t{keycode::k},
                                               static_cast<std::int64_t>(controlOption)});
  // Replacing the whole dictionary drops the leftHalf binding on V without any call to
  // `setShortcut`.
  desktop.defaults.set(settings::keys::windowCommandShortcuts.key, imported);
  press(keycode::v);
  EXPECT_EQ(log, Log{});
  EXPECT_EQ(typed, Keys{keycode::v});
  press(keycode::k);
  EXPECT_EQ(log, (Log{"fired", "window maximize"}));

  // The launcher shortcut moves onto the same keys, and wins at once.
  LauncherHotKey{keycode::k, controlOption}.save();
  press(keycode::k);
  EXPECT_EQ(log, (Log{"fired", "launcher"}));

  // Removing the dictionary and returning the launcher to Option+Space leaves Control+Option+K
  // unbound, so it reaches the typed-key callback.
  desktop.defaults.remove(settings::keys::windowCommandShortcuts.key);
  LauncherHotKey{keycode::space, modifier::option}.save();
  press(keycode::k);
  EXPECT_EQ(log, Log{});
  EXPECT_EQ(typed, Keys{keycode::k});
}

// The callback returns true only for `swallowTypedKey`. Both keys reach it, but S is swallowed and
// only A reaches the application.
TEST_F(MainTapTest, TypedKeyCallbackDecidesForOrdinaryKeys) {
  swallowTypedKey = keycode::s;
  startWithoutCaptureTap();
  events.typeKey(keycode::a);
  events.typeKey(keycode::s);
  EXPECT_EQ(typed, (Keys{keycode::a, keycode::s}));
  EXPECT_EQ(appKeyDowns(), Keys{keycode::a});
}

// While the switcher is shown: each key, the selection it leads to (from Beta) and
// whether the application sees the key.
struct SwitcherKeyCase {
  // Key code of the key-down sent while Beta is selected.
  std::int64_t key;
  // Flags set directly on the event. None includes Command, so H and Q act here as plain keys.
  platform::EventFlags held;
  bool autorepeat;
  // Expected entry name after the key, or "hidden" once the switcher has closed.
  std::string selection;
  bool reachesApp;
};

TEST_F(MainTapTest, SwitcherKeysWhileShown) {
  const std::vector<SwitcherKeyCase> cases = {
      {keycode::rightArrow, 0, false, "Alpha", false},
      {keycode::downArrow, 0, true, "Alpha", false},
      {keycode::leftArrow, 0, false, "Gamma", false},
      {keycode::upArrow, 0, false, "Gamma", false},
      {keycode::escape, 0, false, "hidden", false},
      {keycode::h, 0, false, "Beta", true},
      {keycode::q, 0, false, "Beta", true},
      {keycode::a, 0, false, "Beta", true},
      {keycode::tab, 0, false, "Alpha", false},
      {keycode::tab, 0, true, "Beta", false},
      {keycode::grave, 0, false, "Gamma", false},
      {keycode::grave, modifier::shift, false, "Alpha", false},
      {keycode::grave, 0, true, "Beta", false},
  };
  startWithoutCaptureTap();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Opens the switcher one step forward from Gamma. The assertion that follows checks that each
    // case starts on Beta.
    engine->step(true);
    ASSERT_EQ(selected(), "Beta");
    // Drops earlier deliveries, so `appKeyDowns` counts only this case's key.
    events.clearDelivered();
    Event e = events.makeKeyboardEvent(c.key, true);
    e.flags = c.held;
    e.autorepeat = c.autorepeat ? 1 : 0;
    events.deliver(e);
    settle();
    EXPECT_EQ(selected(), c.selection);
    EXPECT_EQ(appKeyDowns().size(), c.reachesApp ? 1u : 0u);
    // Hides the switcher, so the next case starts again from a closed switcher.
    engine->cancel();
  }
}

// With Command held, Q quits the selected Beta and the selection moves to Alpha, which H then
// hides. Return commits, and none of these keys reach an application.
TEST_F(MainTapTest, CommandHAndCommandQActOnTheSelectionAndReturnCommits) {
  startWithoutCaptureTap();
  events.pressKey(keycode::leftCommand);
  events.typeKey(keycode::tab);
  settle();
  events.typeKey(keycode::q);
  settle();
  EXPECT_EQ(desktop.workspace.find("Beta"), nullptr);
  events.typeKey(keycode::h);
  settle();
  EXPECT_TRUE(desktop.workspace.find("Alpha")->isHidden());
  events.typeKey(keycode::returnKey);
  settle();
  EXPECT_EQ(selected(), "hidden");
  EXPECT_EQ(appKeyDowns(), Keys{});
}

// The typed-key callback runs before the switcher's own keys. Once it swallows Escape, the
// switcher stays open on Beta.
TEST_F(MainTapTest, ExpanderSeesSwitcherKeysFirst) {
  swallowTypedKey = keycode::escape;
  startWithoutCaptureTap();
  engine->step(true);
  events.typeKey(keycode::escape);
  settle();
  EXPECT_EQ(selected(), "Beta");
}

class ScrollTest : public TapTest {
 protected:
  void SetUp() override {
    // Scroll navigation is off by default, so it is turned on before the tap starts.
    desktop.defaults.set("mouseScrollNavigationEnabled", true);
    startWithoutCaptureTap();
    engine->step(true);  // Beta; the list is Gamma, Beta, Alpha
    moves.clear();
    // Records each published selection index, with -1 standing for a closed switcher.
    sub = engine->selection.subscribe([this](const auto& s) { moves.push_back(s.value_or(-1)); });
  }
  std::vector<std::int64_t> moves;
  platform::Subscription sub;
};

// A negative point delta steps forward. The 100 points give two 40-point steps and leave 20, which
// are carried into later scrolls. The two steps from one event publish a single change. Then 20
// plus 19 is 39 and does not step, and one more point reaches 40. Of two axes, the larger
// magnitude decides: -50 outweighs 10.
TEST_F(ScrollTest, ContinuousScrollStepsEveryFortyPointsAndKeepsTheRest) {
  events.scrollPoints(-100);  // two steps forward, 20 left
  settle();
  EXPECT_EQ(moves, (std::vector<std::int64_t>{0}));  // Beta + 2 wraps to Gamma
  events.scrollPoints(-19);
  settle();
  EXPECT_EQ(moves.size(), 1u);
  events.scrollPoints(-1, 0.5);  // vertical wins: 40 now
  settle();
  EXPECT_EQ(moves, (std::vector<std::int64_t>{0, 1}));
  events.scrollPoints(10, -50);  // horizontal wins
  settle();
  EXPECT_EQ(moves, (std::vector<std::int64_t>{0, 1, 2}));
  EXPECT_TRUE(desktop.events.delivered().empty());  // every scroll swallowed
}

// A positive line count steps backward, from Beta (1) to Gamma (0). A notch steps at once,
// whatever points have gathered, and resets the accumulator to zero.
TEST_F(ScrollTest, WheelNotchMovesOneAndClearsTheAccumulator) {
  events.scrollPoints(-30);
  events.scrollLines(1);  // backward
  settle();
  EXPECT_EQ(moves, (std::vector<std::int64_t>{0}));
  events.scrollPoints(-30);                                         // 30, not 60: no step
  events.scrollLines(0, std::numeric_limits<std::int64_t>::min());  // forward, no overflow
  settle();
  EXPECT_EQ(moves, (std::vector<std::int64_t>{0, 1}));
}

// NaN and infinite deltas are dropped. A huge finite delta is clamped and yields one step instead
// of a runaway loop. The 40 points after it step normally, so no broken value was left in the
// accumulator.
TEST_F(ScrollTest, BrokenDeltasNeitherHangNorPoisonTheAccumulator) {
  events.scrollPoints(std::numeric_limits<double>::quiet_NaN());
  events.scrollPoints(std::numeric_limits<double>::infinity());
  events.scrollPoints(-1e300);  // clamped, and done at once
  settle();
  ASSERT_EQ(moves.size(), 1u);
  events.scrollPoints(-40);
  settle();
  EXPECT_EQ(moves.size(), 2u);
  EXPECT_TRUE(desktop.events.delivered().empty());
}

// Both scrolls reach applications, the first with the switcher hidden and the second with
// navigation off. The selection stays on Beta.
TEST_F(MainTapTest, ScrollPassesWhileHiddenOrWhenTurnedOff) {
  startWithoutCaptureTap();
  events.scrollPoints(-100);
  engine->step(true);
  events.scrollPoints(-100);  // "mouseScrollNavigationEnabled" is off by default
  settle();
  EXPECT_EQ(selected(), "Beta");
  EXPECT_EQ(desktop.events.delivered().size(), 2u);
}

// A Command+Tab carrying the program's own mark skips every rule. It neither opens the switcher
// nor reaches the typed-key callback, and it arrives at the application.
TEST_F(MainTapTest, MarkedEventsPassUntouchedAndMouseDownsAreReported) {
  startWithoutCaptureTap();
  typeMarkedCommandTab();
  EXPECT_EQ(selected(), "hidden");
  EXPECT_EQ(appKeyDowns(), Keys{keycode::tab});
  EXPECT_EQ(typed, Keys{});
  OrluneSyntheticEvent::mark(nullptr);  // no event: nothing happens
  events.click(platform::sim::MouseButton::other);
  EXPECT_EQ(log, Log{"mouse down"});
}

// Command goes up after the timeout notice, so the tap never sees it. Recovery takes the held
// modifiers from the hardware state instead of the last event seen.
TEST_F(MainTapTest, DisabledTapResynchronisesCommandFromTheHardware) {
  startWithoutCaptureTap();
  events.pressKey(keycode::leftCommand);
  events.disableTaps(EventType::tapDisabledByTimeout,
                     platform::sim::SimEventPipeline::Notice::afterNextEvent);
  events.releaseKey(keycode::leftCommand);  // unseen
  // Q with Command no longer counted as held: it passes even with the switcher shown.
  engine->step(true);
  events.typeKey(keycode::q);
  settle();
  EXPECT_EQ(selected(), "Beta");
  EXPECT_EQ(appKeyDowns(), Keys{keycode::q});
}

// With HID taps refused, `start` succeeds at the session location. A second `start` creates no
// second tap and logs nothing more. After `stop` leaves no live taps, a restart with HID allowed
// logs the HID location.
TEST_F(MainTapTest, StartIsIdempotentAndFallsBackToTheSessionLocation) {
  events.setHidTapsAllowed(false);
  startWithoutCaptureTap();
  EXPECT_TRUE(tap->start());
  EXPECT_EQ(events.tapsCreated(), 1u);
  ASSERT_EQ(desktop.logger.records.size(), 1u);
  EXPECT_EQ(desktop.logger.records[0].message, "event tap created (HID=false)");
  EXPECT_EQ(desktop.logger.records[0].category, "hotkey");
  EXPECT_EQ(desktop.logger.records[0].level, platform::LogLevel::info);
  tap->stop();
  EXPECT_EQ(events.liveTapCount(), 0u);
  events.setHidTapsAllowed(true);
  EXPECT_TRUE(tap->start());
  EXPECT_EQ(desktop.logger.records.back().message, "event tap created (HID=true)");
}

// The denial callback runs once and the tap stays stopped. The creation attempt is still logged
// first.
TEST_F(MainTapTest, WithoutPermissionStartFailsAndSaysSo) {
  int denied = 0;
  tap->onPermissionDenied = [&] { ++denied; };
  events.setTapsAllowed(false);
  EXPECT_FALSE(tap->start());
  EXPECT_FALSE(tap->isRunning());
  EXPECT_EQ(denied, 1);
  EXPECT_EQ(desktop.logger.records.at(0).message, "event tap created (HID=false)");
}

}  // namespace
}  // namespace orlune::input
