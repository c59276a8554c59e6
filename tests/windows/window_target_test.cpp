#include "windows/window_target.h"

#include <gtest/gtest.h>

#include "windows/rect_printing.h"
#include "windows/window_geometry.h"

namespace orlune::windows {
namespace {

using Cmd = WindowCommand::Case;

struct Case {
  WindowCommand command;
  Rect expected;
};

const Rect kVisible{0, 25, 1440, 875};
const Rect kWindow{300, 300, 400, 300};

TEST(TargetRect, LayoutsOfTheVisibleFrame) {
  const Case cases[] = {
      {Cmd::leftHalf, {0, 25, 720, 875}},
      {Cmd::rightHalf, {720, 25, 720, 875}},
      {Cmd::topHalf, {0, 462.5, 1440, 437.5}},
      {Cmd::bottomHalf, {0, 25, 1440, 437.5}},
      {Cmd::topLeftQuarter, {0, 462.5, 720, 437.5}},
      {Cmd::topRightQuarter, {720, 462.5, 720, 437.5}},
      {Cmd::bottomLeftQuarter, {0, 25, 720, 437.5}},
      {Cmd::bottomRightQuarter, {720, 25, 720, 437.5}},
      {Cmd::firstThird, {0, 25, 480, 875}},
      {Cmd::centerThird, {480, 25, 480, 875}},
      {Cmd::lastThird, {960, 25, 480, 875}},
      {Cmd::firstTwoThirds, {0, 25, 960, 875}},
      {Cmd::lastTwoThirds, {480, 25, 960, 875}},
      {Cmd::topThird, {0, 25 + 875 * 2.0 / 3, 1440, 875 / 3.0}},
      {Cmd::bottomThird, {0, 25, 1440, 875 / 3.0}},
      {Cmd::maximize, {0, 25, 1440, 875}},
      {Cmd::almostMaximize, {57.6, 60, 1324.8, 805}},
      {Cmd::center, {520, 312.5, 400, 300}},
      {Cmd::reasonableSize, {216, 112.5, 1008, 700}},
      {Cmd::makeLarger, {268, 268, 464, 364}},
      {Cmd::makeSmaller, {332, 332, 336, 236}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command.rawValue()));
    auto r = targetRect(c.command, kWindow, kVisible, nullptr);
    ASSERT_TRUE(r.has_value());
    EXPECT_NEAR(r->minX(), c.expected.minX(), 1e-9);
    EXPECT_NEAR(r->minY(), c.expected.minY(), 1e-9);
    EXPECT_NEAR(r->width(), c.expected.width(), 1e-9);
    EXPECT_NEAR(r->height(), c.expected.height(), 1e-9);
  }
}

TEST(TargetRect, SizesAreCappedByTheVisibleFrame) {
  // The 720-point floor of a reasonable size gives way to a narrow display.
  auto reasonable = targetRect(Cmd::reasonableSize, kWindow, {0, 0, 600, 900}, nullptr);
  EXPECT_EQ(reasonable->width(), 600);
  EXPECT_EQ(reasonable->height(), 720);
  // A window larger than the visible frame is centred as exactly the visible frame.
  EXPECT_EQ(targetRect(Cmd::center, {-100, -100, 3000, 2000}, kVisible, nullptr), kVisible);
  // Growing on a display narrower than the smallest frame meets its right edge.
  auto larger = targetRect(Cmd::makeLarger, {0, 0, 150, 150}, {0, 0, 200, 900}, nullptr);
  EXPECT_EQ(larger->width(), 240);
  EXPECT_EQ(larger->maxX(), 200);
}

TEST(TargetRect, DisplayMovesAskTheRelocateFunctionAndRestoreHasNone) {
  std::vector<int> steps;
  Relocate relocate = [&](int step) -> std::optional<Rect> {
    steps.push_back(step);
    return step > 0 ? std::optional(Rect{1, 2, 3, 4}) : std::nullopt;
  };
  EXPECT_EQ(targetRect(Cmd::nextDisplay, kWindow, kVisible, relocate), Rect(1, 2, 3, 4));
  EXPECT_FALSE(targetRect(Cmd::previousDisplay, kWindow, kVisible, relocate));
  EXPECT_EQ(steps, (std::vector<int>{1, -1}));
  EXPECT_FALSE(targetRect(Cmd::nextDisplay, kWindow, kVisible, nullptr));
  EXPECT_FALSE(targetRect(Cmd::restore, kWindow, kVisible, relocate));
  EXPECT_EQ(steps.size(), 2u);
}

TEST(TargetRect, MovesToTheNextDisplayThroughRelocated) {
  ScreenList screens{{1, {0, 0, 1000, 800}, {0, 0, 1000, 800}},
                     {2, {1000, 0, 2000, 1600}, {1000, 0, 2000, 1600}}};
  Rect window{100, 100, 500, 400};
  Relocate relocate = [&](int step) { return relocated(window, screens[0], step, screens); };
  EXPECT_EQ(targetRect(Cmd::nextDisplay, window, screens[0].visibleFrame, relocate),
            Rect(1200, 200, 1000, 800));
  screens.pop_back();
  EXPECT_FALSE(targetRect(Cmd::nextDisplay, window, screens[0].visibleFrame, relocate));
}

}  // namespace
}  // namespace orlune::windows
