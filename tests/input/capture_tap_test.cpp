#include <gtest/gtest.h>

#include "input/shortcut_capture_tap.h"
#include "tap_fixture.h"

namespace orlune::input {
namespace {

using platform::Event;
using Keys = std::vector<std::int64_t>;
using Notice = platform::sim::SimEventPipeline::Notice;

// The capture tap runs on its own thread; the main tap's rules see what it passes.
using CaptureTapTest = TapTest;

TEST_F(CaptureTapTest, SeesTabBeforeTheMainTapSwallowsItAndStepsOnTheMainQueue) {
  startWithCaptureTap();
  ASSERT_EQ(desktop.threads.started().size(), 1u);
  EXPECT_EQ(desktop.threads.started()[0].name, "orlune.shortcut-capture");
  EXPECT_EQ(desktop.threads.started()[0].priority, platform::ThreadPriority::userInteractive);

  events.pressKey(keycode::leftCommand);
  for (int i = 0; i < 3; ++i) events.typeKey(keycode::tab);
  // Nothing happens until the main queue turns; then one step per Tab.
  EXPECT_EQ(selected(), "hidden");
  settle();
  EXPECT_EQ(selected(), "Gamma");  // Beta, Alpha, then round to the front
  events.typeKey(keycode::tab, /*autorepeats=*/4);
  settle();
  EXPECT_EQ(selected(), "Beta");
  events.releaseKey(keycode::leftCommand);
  settle();
  EXPECT_EQ(selected(), "hidden");
  EXPECT_EQ(frontmost(), "Beta");
  // The main tap never saw a Tab: no command fired, nothing for the expander.
  EXPECT_EQ(log, Log{});
  EXPECT_EQ(typed, Keys{});
  EXPECT_EQ(appKeyDowns(), Keys{});
  EXPECT_EQ(events.delivered().size(), 6u);  // the flags changes and Tab key-ups
}

TEST_F(CaptureTapTest, ShiftHeldPhysicallyStepsBackward) {
  startWithCaptureTap();
  events.setHidFlags(modifier::command | modifier::shift);
  Event tab = events.makeKeyboardEvent(keycode::tab, true);
  tab.flags = modifier::command;
  events.deliver(tab);
  settle();
  EXPECT_EQ(selected(), "Alpha");
}

TEST_F(CaptureTapTest, LauncherShortcutHeldDownGivesOneLauncherActionAndNoKeyGetsThrough) {
  // The capture tap consults neither the should-handle query nor the fired callback:
  // were it asked, this answer would leave the shortcut to its hot key.
  int asked = 0;
  tap->shouldHandleLauncherHotKey = [&asked] {
    ++asked;
    return false;
  };
  startWithCaptureTap();
  events.pressKey(keycode::leftOption);
  events.typeKey(keycode::space, /*autorepeats=*/3);
  settle();
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(log, Log{"launcher"}) << "no fired callback before it";
  EXPECT_EQ(typed, Keys{});
  EXPECT_EQ(appKeyDowns(), Keys{});
}

TEST_F(CaptureTapTest, ShortcutsThatCannotMatchAndADisabledSwitcherPassUntouched) {
  LauncherHotKey{keycode::leftCommand, 0}.save();  // a bare modifier key
  desktop.defaults.set("switcherEnabled", false);
  startWithCaptureTap();
  events.pressKey(keycode::leftCommand);
  events.typeKey(keycode::tab);
  events.releaseKey(keycode::leftCommand);
  settle();
  EXPECT_EQ(selected(), "hidden");
  EXPECT_EQ(log, Log{});
  EXPECT_EQ(typed, Keys{keycode::tab});
  EXPECT_EQ(appKeyDowns(), Keys{keycode::tab});
}

TEST_F(CaptureTapTest, MarkedEventsPassBothTaps) {
  startWithCaptureTap();
  typeMarkedCommandTab();
  EXPECT_EQ(selected(), "hidden");
  EXPECT_EQ(appKeyDowns(), Keys{keycode::tab});
}

TEST_F(CaptureTapTest, ReleaseRecoveryCommitsWhenCommandWentUpUnseen) {
  startWithCaptureTap();
  events.pressKey(keycode::leftCommand);
  events.typeKey(keycode::tab);
  settle();
  ASSERT_EQ(selected(), "Beta");
  // The system turns the taps off and the notice is lost; Command goes up unseen.
  events.disableTaps(platform::EventType::tapDisabledByTimeout, Notice::never);
  events.releaseKey(keycode::leftCommand);
  settle();
  EXPECT_EQ(selected(), "Beta");
  desktop.dispatch.advance(0.05);
  EXPECT_EQ(selected(), "Beta");
  desktop.dispatch.advance(0.05);  // the 0.1 s tick
  EXPECT_EQ(selected(), "hidden");
  EXPECT_EQ(frontmost(), "Beta");
  // The tick also turned the capture tap back on: the next switch is caught again.
  events.pressKey(keycode::leftCommand);
  events.typeKey(keycode::tab);
  settle();
  EXPECT_EQ(selected(), "Gamma");
  EXPECT_EQ(appKeyDowns(), Keys{});
}

TEST_F(CaptureTapTest, RecoveryTimerStaysQuietWhileCommandIsHeld) {
  startWithCaptureTap();
  events.pressKey(keycode::leftCommand);
  events.typeKey(keycode::tab);
  desktop.dispatch.advance(1.0);
  EXPECT_EQ(selected(), "Beta");
  events.releaseKey(keycode::leftCommand);
  settle();
  EXPECT_EQ(selected(), "hidden");
}

TEST_F(CaptureTapTest, BothTapsTurnThemselvesBackOnWhenTold) {
  startWithCaptureTap();
  events.disableTaps(platform::EventType::tapDisabledByTimeout, Notice::now);
  events.pressKey(keycode::leftCommand);
  events.typeKey(keycode::tab);
  settle();
  EXPECT_EQ(selected(), "Beta");
  EXPECT_EQ(log, Log{});            // the capture tap took it, not the main tap
  events.typeKey(keycode::escape);  // the main tap's concern
  settle();
  EXPECT_EQ(selected(), "hidden");
  // The release still arrives, but a cancelled switch commits nothing.
  events.releaseKey(keycode::leftCommand);
  settle();
  EXPECT_EQ(frontmost(), "Gamma");
  EXPECT_EQ(appKeyDowns(), Keys{});
}

// While the capture tap runs, what reaches the main tap of its duties passes there.
struct LeftToCaptureCase {
  const char* what;
  std::int64_t key;
  platform::EventFlags flags;
  platform::EventFlags hid;
  bool autorepeat;
  bool switcherEnabled;
  bool expanderSees;
};

TEST_F(CaptureTapTest, MainTapPassesWhatTheCaptureTapOwnsWithoutOfferingItToTheExpander) {
  const std::vector<LeftToCaptureCase> cases = {
      {"Command-Tab", keycode::tab, modifier::command, 0, false, true, false},
      {"Tab, Command held physically", keycode::tab, 0, modifier::command, false, true, false},
      {"Command-Tab repeat", keycode::tab, modifier::command, 0, true, true, false},
      {"launcher", keycode::space, modifier::option, 0, false, true, false},
      {"launcher repeat", keycode::space, modifier::option, 0, true, true, false},
      {"Option-Shift-Space", keycode::space, modifier::option | modifier::shift, 0, false, true,
       true},
      {"Command-Tab, switcher off", keycode::tab, modifier::command, 0, false, false, true},
      {"Tab alone", keycode::tab, 0, 0, false, true, true},
  };
  startWithCaptureTap();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    desktop.defaults.set("switcherEnabled", c.switcherEnabled);
    events.setHidFlags(c.hid);
    typed.clear();
    Event e = events.makeKeyboardEvent(c.key, true);
    e.flags = c.flags;
    e.autorepeat = c.autorepeat ? 1 : 0;
    EXPECT_EQ(HotKeyTap::tapCallback(platform::EventType::keyDown, e, tap.get()),
              platform::TapVerdict::pass);
    settle();
    EXPECT_EQ(typed, c.expanderSees ? Keys{c.key} : Keys{});
    EXPECT_EQ(selected(), "hidden");
    EXPECT_EQ(log, Log{});
  }
}

TEST_F(CaptureTapTest, OnlyTheMainTapOnItsOwnCommitsOnAModifierChangeWithoutCommand) {
  startWithCaptureTap();
  engine->step(true);  // shown, but not by a Command-Tab the capture tap saw
  events.pressKey(keycode::leftShift);
  events.releaseKey(keycode::leftShift);
  settle();
  EXPECT_EQ(selected(), "Beta");

  tap->stop();
  desktop.threads.setThreadCreationFails(true);
  ASSERT_TRUE(tap->start());
  events.pressKey(keycode::leftShift);
  settle();
  EXPECT_EQ(selected(), "hidden");
  EXPECT_EQ(frontmost(), "Beta");
}

TEST_F(CaptureTapTest, StopDropsQueuedActionsAndTheMainTapTakesOverAfterARestart) {
  startWithCaptureTap();
  events.pressKey(keycode::leftCommand);
  events.typeKey(keycode::tab);
  tap->stop();
  settle();
  EXPECT_EQ(selected(), "hidden");
  desktop.threads.joinAll();
  EXPECT_EQ(events.liveTapCount(), 0u);

  desktop.threads.setThreadCreationFails(true);
  ASSERT_TRUE(tap->start());
  EXPECT_FALSE(tap->isCaptureTapRunning());
  events.typeKey(keycode::tab);
  settle();
  EXPECT_EQ(selected(), "Beta");
}

TEST_F(CaptureTapTest, StartFailsWithoutAThreadOrATapAndAStoppedTapNeverStarts) {
  auto make = [] {
    return std::make_shared<ShortcutCaptureTap>(&ShortcutCaptureTap::currentConfiguration,
                                                ShortcutCaptureTap::hidFlags(),
                                                [](ShortcutCaptureTap::Action) {});
  };
  desktop.threads.setThreadCreationFails(true);
  EXPECT_FALSE(make()->start());
  desktop.threads.setThreadCreationFails(false);

  events.setTapsAllowed(false);
  EXPECT_FALSE(make()->start());
  events.setTapsAllowed(true);

  auto stoppedFirst = make();
  stoppedFirst->stop();
  EXPECT_FALSE(stoppedFirst->start());

  auto running = make();
  EXPECT_TRUE(running->start());
  EXPECT_TRUE(running->start());
  EXPECT_EQ(events.tapsCreated(), 1u);
  running->stop();
}

TEST_F(CaptureTapTest, AThreadThatComesUpAfterTheStartTimedOutStopsItself) {
  desktop.threads.holdNewThreads(true);
  ASSERT_TRUE(tap->start());
  EXPECT_FALSE(tap->isCaptureTapRunning()) << "the capture tap is dropped";
  EXPECT_EQ(desktop.threads.timedOutWaits(), std::vector<double>{ShortcutCaptureTap::startTimeout});

  // The held thread comes up now, after start gave up: it must not take Command-Tab.
  desktop.threads.joinAll();
  EXPECT_EQ(events.liveTapCount(), 1u) << "only the main tap";
  EXPECT_EQ(events.tapsCreated(), 1u);
  events.pressKey(keycode::leftCommand);
  events.typeKey(keycode::tab);
  settle();
  EXPECT_EQ(selected(), "Beta") << "exactly one step";
  events.releaseKey(keycode::leftCommand);
  settle();
  EXPECT_EQ(frontmost(), "Beta");
  EXPECT_EQ(log, Log{"fired"}) << "the main tap took the Tab";
}

TEST(CaptureTapState, DecisionsAndActionEquality) {
  using A = ShortcutCaptureTap::Action;
  ShortcutCaptureTap::State state;
  LauncherHotKey launcher{keycode::space, modifier::option};
  auto keyDown = platform::EventType::keyDown;
  EXPECT_EQ(state.release(), std::nullopt);
  EXPECT_EQ(state.action(keyDown, keycode::tab, modifier::command, true, launcher), A::step(true));
  EXPECT_TRUE(state.switching);
  EXPECT_EQ(state.action(platform::EventType::flagsChanged, 0, modifier::shift, true, launcher),
            A::release());
  EXPECT_FALSE(state.switching);
  EXPECT_EQ(state.action(keyDown, keycode::tab, modifier::command, false, launcher), std::nullopt);
  EXPECT_EQ(state.action(keyDown, keycode::space, modifier::option, true, launcher), A::launcher());
  EXPECT_NE(A::step(true), A::step(false));
}

}  // namespace
}  // namespace orlune::input
