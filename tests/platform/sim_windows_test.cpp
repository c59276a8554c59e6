#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sim_fixture.h"

namespace orlune::platform::sim {
namespace {

class SimWindowsTest : public testing::SimDesktopTest {
 protected:
  SimWindowsTest() {
    desktop.windows.deliverMouse = [this](SimOwnWindow& w, const Event& e, Point local) {
      bool down = e.type == EventType::leftMouseDown;
      got.push_back(w.name() + (down ? " down " : " up ") + std::to_string(int(local.x)) + "," +
                    std::to_string(int(local.y)));
    };
    AppTraits traits;
    traits.name = "Atlas";
    desktop.workspace.launch(traits);
    desktop.dispatch.runUntilIdle();
  }
  std::shared_ptr<Window> open(const std::string& name, Rect frame, int level = 0) {
    WindowStyle style;
    style.level = level;
    auto w = desktop.windows.makeWindow(name, style);
    w->setFrame(frame, false);
    w->orderFrontRegardless();
    return w;
  }
  std::size_t clicksDelivered() {
    std::size_t n = 0;
    for (const auto& d : desktop.events.delivered())
      n += d.event.type == EventType::leftMouseDown || d.event.type == EventType::leftMouseUp;
    return n;
  }

  std::vector<std::string> got;
};

TEST_F(SimWindowsTest, AClickReachesTheHighestThenFrontMostWindowUnderIt) {
  auto panel = open("panel", {100, 100, 200, 100}, 1000);
  auto back = open("back", {0, 0, 400, 400});
  auto front = open("front", {50, 50, 100, 100});
  auto ghost = open("ghost", {0, 0, 400, 400}, 2000);
  ghost->orderOut();

  desktop.events.click(MouseButton::left, {120, 120});  // under all three
  desktop.events.click(MouseButton::left, {60, 60});    // under front and back
  back->orderFrontRegardless();
  desktop.events.click(MouseButton::left, {60, 60});
  desktop.events.click(MouseButton::left, {390, 390});  // back alone, near its top-right

  EXPECT_EQ(got, (std::vector<std::string>{"panel down 20,80", "panel up 20,80", "front down 10,90",
                                           "front up 10,90", "back down 60,340", "back up 60,340",
                                           "back down 390,10", "back up 390,10"}));
  EXPECT_EQ(clicksDelivered(), 0u) << "no click reached the application";

  desktop.events.click(MouseButton::left, {500, 500});
  EXPECT_EQ(clicksDelivered(), 2u) << "outside every window the frontmost application gets it";
}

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
  window->setShouldClose([&] { return allow; });
  window->performClose();
  EXPECT_TRUE(window->isVisible()) << "the owner kept it open";
  window->miniaturize();
  allow = true;
  window->performClose();
  EXPECT_FALSE(window->isVisible() || window->isMiniaturized());

  std::vector<std::string> kinds;
  for (const auto& r : desktop.windows.records)
    if (r.kind != WindowRecord::Kind::frame) kinds.push_back(describe(r).substr(0, describe(r).find(" at")));
  EXPECT_EQ(kinds, (std::vector<std::string>{"window w shown", "window w key", "window w minimised",
                                             "window w restored", "window w key",
                                             "window w minimised", "window w hidden"}));
}

}  // namespace
}  // namespace orlune::platform::sim
