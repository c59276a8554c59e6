/*
 * Checks how the simulated window server routes mouse clicks, key events and window state changes
 * between the program's own windows and other applications. The fixture installs a deliverMouse
 * hook that logs each click a program window takes, in window-local coordinates. It also launches
 * a second application, Atlas, so there is another application to activate. Clicks and keys that
 * no program window takes land in desktop.events.delivered(), which clicksDelivered counts. Window
 * changes are logged in desktop.windows.records, and delegates and local monitors are called as
 * windows move, lose key status or receive keys.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sim_fixture.h"

namespace orlune::platform::sim {
namespace {

class SimWindowsTest : public testing::SimDesktopTest {
 protected:
  SimWindowsTest() {
    // Local y counts down from the top of the frame: local = (x - frame.x, frame.height - (y -
    // frame.y)). For example, a click at (120, 120) in frame {100, 100, 200, 100} logs 20,80.
    desktop.windows.deliverMouse = [this](SimOwnWindow& w, const Event& e, Point local) {
      bool down = e.type == EventType::leftMouseDown;
      got.push_back(w.name() + (down ? " down " : " up ") + std::to_string(int(local.x)) + "," +
                    std::to_string(int(local.y)));
    };
    AppTraits traits;
    traits.name = "Atlas";
    desktop.workspace.launch(traits);
    // Draining the queue lets the Atlas launch settle before each test starts.
    desktop.dispatch.runUntilIdle();
  }
  // Gives the window its level, sets its frame and orders it front.
  std::shared_ptr<Window> open(const std::string& name, Rect frame, int level = 0) {
    WindowStyle style;
    style.level = level;
    auto w = desktop.windows.makeWindow(name, style);
    w->setFrame(frame, false);
    w->orderFrontRegardless();
    return w;
  }
  // Counts only left-button down and up events that reached the application rather than a program
  // window.
  std::size_t clicksDelivered() {
    std::size_t n = 0;
    for (const auto& d : desktop.events.delivered())
      n += d.event.type == EventType::leftMouseDown || d.event.type == EventType::leftMouseUp;
    return n;
  }

  std::vector<std::string> got;
};

TEST_F(SimWindowsTest, AClickReachesTheHighestThenFrontMostWindowUnderIt) {
  // The panel's level of 1000 puts it above the level-0 windows whatever their order, and the
  // ghost at level 2000 is ordered out, so it takes nothing.
  auto panel = open("panel", {100, 100, 200, 100}, 1000);
  auto back = open("back", {0, 0, 400, 400});
  auto front = open("front", {50, 50, 100, 100});
  auto ghost = open("ghost", {0, 0, 400, 400}, 2000);
  ghost->orderOut();

  desktop.events.click(MouseButton::left, {120, 120});  // under all three
  desktop.events.click(MouseButton::left, {60, 60});    // under front and back
  // Once back is ordered front it covers front at (60, 60), and 400 - 60 gives a local y of 340.
  back->orderFrontRegardless();
  desktop.events.click(MouseButton::left, {60, 60});
  desktop.events.click(MouseButton::left, {390, 390});  // back alone, near its top-right

  EXPECT_EQ(got, (std::vector<std::string>{"panel down 20,80", "panel up 20,80", "front down 10,90",
                                           "front up 10,90", "back down 60,340", "back up 60,340",
                                           "back down 390,10", "back up 390,10"}));
  // Clicks taken by a program window never reach the application. At (500, 500) no window lies
  // under the point, so both events go there.
  EXPECT_EQ(clicksDelivered(), 0u) << "no click reached the application";

  desktop.events.click(MouseButton::left, {500, 500});
  EXPECT_EQ(clicksDelivered(), 2u) << "outside every window the frontmost application gets it";
}

// The release at (300, 300) still goes to w, outside its frame, giving 100 - 300 = -200 as local
// y.
TEST_F(SimWindowsTest, AReleaseGoesWhereThePressWentAndMinimisedWindowsTakeNoClicks) {
  auto window = open("w", {0, 0, 100, 100});
  Event e;
  e.type = EventType::leftMouseDown;
  e.location = {10, 10};
  desktop.events.deliver(e);
  e.type = EventType::leftMouseUp;
  e.location = {300, 300};
  desktop.events.deliver(e);
  EXPECT_EQ(got, (std::vector<std::string>{"w down 10,90", "w up 300,-200"}));
  EXPECT_EQ(clicksDelivered(), 0u);

  // A minimised window is skipped, so the click falls through to the application.
  window->miniaturize();
  desktop.events.click(MouseButton::left, {10, 10});
  EXPECT_EQ(clicksDelivered(), 2u);
}

TEST_F(SimWindowsTest, MinimiseRestoreAndCloseAreRecorded) {
  WindowStyle style;
  style.titled = style.closable = style.miniaturizable = true;
  auto window = desktop.windows.makeWindow("w", style);
  window->makeKeyAndOrderFront();
  window->miniaturize();
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(window->isMiniaturized());
  EXPECT_FALSE(window->isKeyWindow());
  window->makeKeyAndOrderFront();  // ordering it front restores it
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isMiniaturized());

  bool allow = false;
  // performClose asks setShouldClose first; while that answers false the window stays and no
  // record is written.
  window->setShouldClose([&] { return allow; });
  window->performClose();
  EXPECT_TRUE(window->isVisible()) << "the owner kept it open";
  window->miniaturize();
  allow = true;
  window->performClose();
  // Closing a minimised window clears both states and logs it as hidden.
  EXPECT_FALSE(window->isVisible() || window->isMiniaturized());

  std::vector<std::string> kinds;
  // Frame records are skipped and each description is cut before " at", leaving just the event
  // text.
  for (const auto& r : desktop.windows.records)
    if (r.kind != WindowRecord::Kind::frame) kinds.push_back(describe(r).substr(0, describe(r).find(" at")));
  EXPECT_EQ(kinds, (std::vector<std::string>{"window w shown", "window w key", "window w minimised",
                                             "window w restored", "window w key",
                                             "window w minimised", "window w hidden"}));
}

TEST_F(SimWindowsTest, TheDelegateHearsMovesOfTheOriginAndTheLossOfKeyStatus) {
  auto a = open("a", {0, 0, 100, 100});
  auto b = open("b", {200, 0, 100, 100});
  std::vector<std::string> heard;
  // The delegate pairs a moved callback with a resigned-key callback.
  a->setDelegate({[&] { heard.push_back("a moved"); }, [&] { heard.push_back("a resigned"); }});

  // Only origin changes count: the taller frame and the repeated frame stay silent, and the shift
  // to x = 10 fires once.
  a->setFrame({0, 0, 100, 300}, true);  // taller, same origin
  a->setFrame({10, 0, 100, 300}, true);
  a->setFrame({10, 0, 100, 300}, true);  // the same frame again
  // Key status is lost three times: to b, on orderOut and on miniaturize. Making an already key
  // window key again fires nothing.
  a->makeKeyAndOrderFront();
  a->makeKeyAndOrderFront();  // already key
  b->makeKeyAndOrderFront();
  a->makeKeyAndOrderFront();
  a->orderOut();
  a->makeKeyAndOrderFront();
  a->miniaturize();
  EXPECT_EQ(heard, (std::vector<std::string>{"a moved", "a resigned", "a resigned", "a resigned"}));
}

TEST_F(SimWindowsTest, AnotherApplicationComingForwardOrAClickElsewhereTakesTheKeyStatus) {
  auto panel = open("panel", {100, 100, 200, 100});
  int resigned = 0;
  panel->setDelegate({nullptr, [&] { ++resigned; }});
  // Activates the program and makes the panel key, the state each phase starts from.
  auto activateProgram = [&] {
    desktop.workspace.activateOwnApplication();
    panel->makeKeyAndOrderFront();
  };

  activateProgram();
  // Bringing Atlas forward takes key status from the panel.
  desktop.workspace.activate(desktop.workspace.find("Atlas")->processIdentifier());
  EXPECT_EQ(resigned, 1);
  EXPECT_FALSE(panel->isKeyWindow());

  activateProgram();
  desktop.events.click(MouseButton::left, {150, 150});  // on the panel: it stays key
  EXPECT_EQ(resigned, 1);
  // A click where no window lies, while the program is active, resigns the panel.
  desktop.events.click(MouseButton::left, {900, 700});
  EXPECT_EQ(resigned, 2);
  EXPECT_FALSE(panel->isKeyWindow());

  desktop.workspace.activate(desktop.workspace.find("Atlas")->processIdentifier());
  EXPECT_EQ(resigned, 2) << "nothing was key";
  panel->makeKeyAndOrderFront();  // key, but the program is not the active one
  desktop.events.click(MouseButton::left, {900, 700});
  EXPECT_EQ(resigned, 2) << "a click in the active application changes nothing";
}

TEST_F(SimWindowsTest, KeysGoToTheMonitorsThenTheKeyWindowWhileTheProgramIsActive) {
  std::vector<std::string> seen;
  // Logs the keys the key window takes, with their direction and key code.
  desktop.windows.deliverKey = [&](SimOwnWindow& w, const Event& e) {
    seen.push_back(w.name() + (e.type == EventType::keyDown ? " down " : " up ") +
                   std::to_string(e.keyCode));
  };
  // The monitor sees only key-downs. Returning nullopt for 53 drops that down, yet its key-up
  // still reaches the panel because the mask excludes key-ups.
  auto monitor = desktop.monitors.addLocalMonitor(
      eventMaskBit(EventType::keyDown), [&](const Event& e) -> std::optional<Event> {
        seen.push_back("monitor " + std::to_string(e.keyCode));
        if (e.keyCode == 53) return std::nullopt;  // Escape is swallowed
        return e;
      });
  ASSERT_TRUE(monitor);
  auto atlas = desktop.workspace.find("Atlas");

  desktop.events.typeKey(0);  // Atlas is active: the program sees nothing
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(atlas->text, u"a");

  auto panel = open("panel", {0, 0, 10, 10});
  desktop.workspace.activateOwnApplication();
  panel->makeKeyAndOrderFront();
  // With the program active and the panel key, each key-down passes the monitor before the panel
  // sees it.
  desktop.events.typeKey(1);
  desktop.events.typeKey(53);
  EXPECT_EQ(seen, (std::vector<std::string>{"monitor 1", "panel down 1", "panel up 1", "monitor 53",
                                            "panel up 53"}));
  EXPECT_EQ(atlas->text, u"a");

  seen.clear();
  // After removal, key 2 goes straight to the panel; once the panel is ordered out, key 3 reaches
  // no program window.
  desktop.monitors.removeMonitor(*monitor);
  desktop.events.typeKey(2);
  panel->orderOut();  // no key window: the keys go to the active application as before
  desktop.events.typeKey(3);
  EXPECT_EQ(seen, (std::vector<std::string>{"panel down 2", "panel up 2"}));
}

TEST_F(SimWindowsTest, AMonitorRemovedByAnEarlierOneSeesNothingMore) {
  std::vector<int> calls;
  // Declared before both monitors so the first one's lambda can capture it and remove the second
  // while a dispatch is under way.
  std::optional<LocalEventMonitors::Token> second;
  auto first = desktop.monitors.addLocalMonitor(eventMaskBit(EventType::keyDown), [&](const Event& e) {
    calls.push_back(1);
    desktop.monitors.removeMonitor(*second);
    return std::optional<Event>(e);
  });
  second = desktop.monitors.addLocalMonitor(eventMaskBit(EventType::keyDown), [&](const Event& e) {
    calls.push_back(2);
    return std::optional<Event>(e);
  });
  desktop.monitors.addLocalMonitor(eventMaskBit(EventType::keyUp), [&](const Event&) {
    calls.push_back(3);
    return std::optional<Event>();
  });
  Event down;
  down.type = EventType::keyDown;
  // dispatch returns true because the first monitor passed the event on. The removed second
  // monitor is not called, and the key-up monitor never matches a key-down.
  EXPECT_TRUE(desktop.monitors.dispatch(down));
  EXPECT_EQ(calls, std::vector<int>{1});
  // A monitor without a handler is refused.
  EXPECT_FALSE(desktop.monitors.addLocalMonitor(eventMaskBit(EventType::keyDown), nullptr));
  (void)first;
}

TEST_F(SimWindowsTest, OpeningAnApplicationBundleLaunchesItOrBringsItForward) {
  // Installs a bundle under /Applications with the given bundle identifier.
  desktop.files.installApplication("Ledger", std::string("com.example.ledger"), "/Applications");
  EXPECT_TRUE(desktop.workspace.openApplication("/Applications/Ledger.app", true));
  auto ledger = desktop.workspace.find("Ledger");
  ASSERT_TRUE(ledger);
  EXPECT_EQ(ledger->bundleIdentifier(), "com.example.ledger");
  EXPECT_TRUE(ledger->isActive());

  desktop.workspace.activate(desktop.workspace.find("Atlas")->processIdentifier());
  // Opening the same bundle again activates the running copy, so the count stays at three.
  EXPECT_TRUE(desktop.workspace.openApplication("/Applications/Ledger.app", true));
  EXPECT_TRUE(ledger->isActive()) << "the running one comes forward; no second copy";
  EXPECT_EQ(desktop.workspace.runningApplications().size(), 3u);  // orlune, Atlas, Ledger
  // An unknown bundle path fails.
  EXPECT_FALSE(desktop.workspace.openApplication("/Applications/Missing.app", true));
}

}  // namespace
}  // namespace orlune::platform::sim
