// Window commands on two 1280x800 monitors side by side (one X screen over both, its
// heads joined by Xinerama), run by the window mover as the program runs them.
#include <gmock/gmock.h>

#include "windows/window_manager.h"
#include "x11_fixture.h"

namespace orlune::x11test {
namespace {

using platform::Point;
using platform::Rect;
using platform::Size;

// Fixture for the two-monitor tests: it checks that the platform reports two screens, then offers
// helpers that turn platform screens into the window mover's Displays, read a window's frame,
// compare frames loosely and print them.
class X11MonitorsTest : public X11Test {
 protected:
  void SetUp() override {
    X11Test::SetUp();
    // Returns early when the base setup already failed fatally, so the screen count is not asked
    // for after that failure.
    if (HasFatalFailure()) return;
    ASSERT_EQ(platform::services().screens->screens().size(), 2u)
        << "the tests need two monitors (ORLUNE_X_MONITORS=2)";
  }
  // Both lambdas query the platform each time they are called, so the mover sees the screens as
  // they are when a command runs; the main screen comes back as nullopt when the platform names
  // none.
  static windows::Displays displays() {
    auto convert = [](const platform::Screen& s) {
      return windows::Screen{s.displayNumber, s.frame, s.visibleFrame};
    };
    return {[convert] {
              windows::ScreenList list;
              for (const auto& s : platform::services().screens->screens())
                list.push_back(convert(s));
              return list;
            },
            [convert]() -> std::optional<windows::Screen> {
              auto main = platform::services().screens->mainScreen();
              return main ? std::optional(convert(*main)) : std::nullopt;
            }};
  }
  // The frame in the accessibility service's terms: top-left corner and size.
  static std::optional<Rect> frame(const platform::AccessibilityElement& w) {
    auto p = w.position();
    auto s = w.size();
    if (!p || !s) return std::nullopt;
    return Rect{p->x, p->y, s->width, s->height};
  }
  // Tolerates a difference of up to 1 in each of x, y, width and height; an absent frame never
  // matches.
  static bool near(const std::optional<Rect>& a, const Rect& b) {
    return a && std::abs(a->minX() - b.minX()) <= 1 && std::abs(a->minY() - b.minY()) <= 1 &&
           std::abs(a->width() - b.width()) <= 1 && std::abs(a->height() - b.height()) <= 1;
  }
  // Formats a frame as "x,y widthxheight", or "none" when absent, for failure messages.
  static std::string text(const std::optional<Rect>& r) {
    if (!r) return "none";
    return std::to_string(r->minX()) + "," + std::to_string(r->minY()) + " " +
           std::to_string(r->width()) + "x" + std::to_string(r->height());
  }
};

TEST_F(X11MonitorsTest, EachMonitorIsAScreenOfItsOwn) {
  auto list = platform::services().screens->screens();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].frame, (Rect{0, 0, 1280, 800}));
  EXPECT_EQ(list[1].frame, (Rect{1280, 0, 1280, 800}));
  EXPECT_NE(list[0].displayNumber, list[1].displayNumber);
  EXPECT_EQ(platform::services().screens->mainScreen(), list[0]);
}

TEST_F(X11MonitorsTest, ACommandActsOnTheMonitorThatHoldsTheWindow) {
  auto alpha = startWindow("Alpha");
  auto window = platform::services().accessibility->mainWindow(alpha->pid());
  ASSERT_TRUE(window);
  // Mostly on the right monitor, a little over its left edge.
  window->setSize({600, 400});
  // The window spans x 1200 to 1800, so 520 of its 600 pixels lie on the right monitor, which
  // therefore holds it.
  window->setPosition({1200, 100});
  window->setSize({600, 400});
  ASSERT_TRUE(waitFor([&] {
    return near(frame(*window), {1200, 100, 600, 400});
  })) << text(frame(*window));

  windows::WindowManager mover(displays());
  struct Step {
    windows::WindowCommand::Case command;
    Rect frame;  // top-left corner and size
  };
  // Traced: leftHalf takes the right monitor's left half at x 1280; nextDisplay from the right
  // monitor lands on the left one and keeps the left half; rightHalf gives x 640; previousDisplay
  // returns to the right monitor keeping the right half, at 1280 + 640 = 1920.
  const Step steps[] = {
      {windows::WindowCommand::Case::leftHalf, {1280, 0, 640, 800}},
      {windows::WindowCommand::Case::nextDisplay, {0, 0, 640, 800}},
      {windows::WindowCommand::Case::rightHalf, {640, 0, 640, 800}},
      {windows::WindowCommand::Case::previousDisplay, {1920, 0, 640, 800}},
  };
  // Each step starts from the frame the previous one left, so the order of steps matters.
  for (const Step& step : steps) {
    mover.perform(step.command, alpha->pid());
    EXPECT_TRUE(waitFor([&] { return near(frame(*window), step.frame); }))
        << windows::WindowCommand(step.command).rawValue() << ": " << text(frame(*window));
  }
}

TEST_F(X11MonitorsTest, EachStrutCutsTheMonitorItReachesInto) {
  using Box = platform::x11::X11Screens::Box;
  using Strut = std::array<std::uint32_t, 12>;
  // left, right, top, bottom, then the start and end of each along its edge
  const std::vector<Box> heads{{0, 0, 1280, 800}, {1280, 0, 1280, 800}};
  struct Case {
    const char* name;
    std::vector<Strut> struts;
    std::vector<Box> areas;
  };
  // In "inner edge" the left strut of 1330 reaches 50 pixels past x 1280, so the right head
  // shrinks to x 1330 and width 1230, while the expected left head stays whole.
  const Case cases[] = {
      {"top of the left",
       {{0, 0, 40, 0, 0, 0, 0, 0, 0, 1279, 0, 0}},
       {{0, 40, 1280, 760}, heads[1]}},
      {"bottom of the right",
       {{0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 1280, 2559}},
       {heads[0], {1280, 0, 1280, 770}}},
      {"left edge", {{50, 0, 0, 0, 0, 799, 0, 0, 0, 0, 0, 0}}, {{50, 0, 1230, 800}, heads[1]}},
      {"right edge", {{0, 60, 0, 0, 0, 0, 0, 799, 0, 0, 0, 0}}, {heads[0], {1280, 0, 1220, 800}}},
      // A panel on the inner edge of the right monitor: its strut spans the left one.
      {"inner edge", {{1330, 0, 0, 0, 0, 799, 0, 0, 0, 0, 0, 0}}, {heads[0], {1330, 0, 1230, 800}}},
      {"one on each",
       {{0, 0, 40, 0, 0, 0, 0, 0, 0, 1279, 0, 0}, {0, 0, 25, 0, 0, 0, 0, 0, 1280, 2559, 0, 0}},
       {{0, 40, 1280, 760}, {1280, 25, 1280, 775}}},
  };
  // 2560 by 800 is the whole X screen across both heads.
  for (const Case& c : cases)
    EXPECT_EQ(platform::x11::X11Screens::visibleAreas(heads, c.struts, 2560, 800), c.areas)
        << c.name;
}

TEST_F(X11MonitorsTest, APanelOnOneMonitorLeavesTheOtherWhole) {
  auto* screens = platform::services().screens;
  xcb_ewmh_connection_t ewmh;
  ASSERT_TRUE(xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(other, &ewmh), nullptr));
  for (int monitor : {0, 1}) {
    SCOPED_TRACE(monitor);
    // The panel is 40 pixels tall and spans exactly one monitor's width, starting at that
    // monitor's left edge.
    Panel panel(other, ewmh, desktop->connection().root(), monitor * 1280, 1280, 40);
    // Cut from the top of its own monitor only: the screens' y runs up.
    const Rect cut{monitor * 1280.0, 0, 1280, 760};
    std::vector<platform::Screen> list;
    EXPECT_TRUE(waitFor([&] {
      list = screens->screens();
      // The other monitor must stay whole, so a panel never cuts a monitor it does not reach into.
      return list.size() == 2 && list[monitor].visibleFrame == cut &&
             list[1 - monitor].visibleFrame == list[1 - monitor].frame;
    })) << text(list.size() == 2 ? std::optional(list[0].visibleFrame) : std::nullopt)
        << " / " << text(list.size() == 2 ? std::optional(list[1].visibleFrame) : std::nullopt);
  }
  // Each panel lives only for its own loop pass, so afterwards both visible frames must return to
  // their full frames.
  EXPECT_TRUE(waitFor([&] {
    auto list = screens->screens();
    return list.size() == 2 && list[0].visibleFrame == list[0].frame &&
           list[1].visibleFrame == list[1].frame;
  }));
  xcb_ewmh_connection_wipe(&ewmh);
}

}  // namespace
}  // namespace orlune::x11test
