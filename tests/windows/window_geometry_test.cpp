#include "windows/window_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "windows/rect_printing.h"

namespace orlune::windows {
namespace {

void expectRect(const std::optional<Rect>& actual, Rect expected) {
  ASSERT_TRUE(actual.has_value());
  EXPECT_NEAR(actual->minX(), expected.minX(), 1e-9);
  EXPECT_NEAR(actual->minY(), expected.minY(), 1e-9);
  EXPECT_NEAR(actual->width(), expected.width(), 1e-9);
  EXPECT_NEAR(actual->height(), expected.height(), 1e-9);
}

Screen screen(std::uint64_t id, Rect frame, Rect visible) {
  return Screen{id, frame, visible};
}

TEST(Resized, ShrinksAroundTheCentreDownToTheSmallestFrame) {
  Rect bounds{0, 0, 1440, 900};
  expectRect(resized({100, 100, 250, 190}, -32, bounds), {105, 105, 240, 180});
  expectRect(resized({100, 100, 600, 400}, -32, bounds), {132, 132, 536, 336});
  expectRect(resized({100, 100, 600, 400}, 32, bounds), {68, 68, 664, 464});
}

TEST(Resized, StaysWithinTheBoundsAndOverhangsOnlyTheLowerEdges) {
  Rect bounds{0, 25, 1440, 875};
  // Already as large as the bounds: keeps their size and lies within them.
  expectRect(resized(bounds, 32, bounds), bounds);
  // Pushed off the right and top edges.
  expectRect(resized({1300, 800, 300, 200}, 32, bounds), {1076, 636, 364, 264});
  // Pushed off the left and bottom edges.
  expectRect(resized({-50, 0, 300, 200}, 0, bounds), {0, 25, 300, 200});
  // Bounds narrower than the smallest frame: the right edge wins.
  expectRect(resized({10, 10, 100, 100}, 32, {0, 0, 200, 900}), {-40, 0, 240, 180});
}

TEST(Relocated, KeepsTheRelativeFrameOnTheNextDisplay) {
  ScreenList screens{screen(1, {0, 0, 1000, 800}, {0, 0, 1000, 800}),
                     screen(2, {1000, 0, 2000, 1600}, {1000, 0, 2000, 1600})};
  expectRect(relocated({100, 100, 500, 400}, screens[0], 1, screens), {1200, 200, 1000, 800});
  expectRect(relocated({1200, 200, 1000, 800}, screens[1], 1, screens), {100, 100, 500, 400});
}

TEST(Relocated, WrapsAroundInBothDirections) {
  ScreenList screens{screen(1, {0, 0, 1000, 1000}, {0, 0, 1000, 1000}),
                     screen(2, {1000, 0, 500, 500}, {1000, 0, 500, 500}),
                     screen(3, {-800, 0, 800, 600}, {-800, 50, 800, 500})};
  // Previous from the first display lands on the third, same relative place.
  expectRect(relocated({100, 200, 500, 400}, screens[0], -1, screens), {-720, 150, 400, 200});
  expectRect(relocated({-720, 150, 400, 200}, screens[2], 1, screens), {100, 200, 500, 400});
  expectRect(relocated({100, 200, 500, 400}, screens[0], 4, screens), {1050, 100, 250, 200});
}

TEST(Relocated, AbsentWithoutASecondDisplayOrAKnownSource) {
  Screen only = screen(1, {0, 0, 1000, 800}, {0, 0, 1000, 800});
  EXPECT_FALSE(relocated({0, 0, 10, 10}, only, 1, {only}));
  ScreenList two{only, screen(2, {1000, 0, 100, 100}, {1000, 0, 100, 100})};
  EXPECT_FALSE(relocated({0, 0, 10, 10}, screen(9, {0, 0, 1000, 800}, {0, 0, 1000, 800}), 1, two));
}

TEST(Relocated, AbsentFromOrOntoAVisibleFrameWithoutArea) {
  ScreenList screens{screen(1, {0, 0, 1000, 800}, {0, 0, 0, 800}),
                     screen(2, {1000, 0, 1000, 800}, {1000, 0, 1000, 800}),
                     screen(3, {2000, 0, 1000, 800}, {2000, 0, 1000, 0})};
  EXPECT_FALSE(relocated({0, 0, 10, 10}, screens[0], 1, screens));
  EXPECT_FALSE(relocated({2000, 0, 10, 10}, screens[2], 1, screens));
  // Nor onto one: a window there would have no area.
  EXPECT_FALSE(relocated({1000, 0, 10, 10}, screens[1], 1, screens));
  EXPECT_FALSE(relocated({1000, 0, 10, 10}, screens[1], -1, screens));
}

TEST(ScreenMostlyContaining, TakesTheLargestOverlapOfTheWholeFrame) {
  ScreenList screens{screen(1, {0, 0, 1000, 800}, {0, 25, 1000, 775}),
                     screen(2, {1000, 0, 1000, 800}, {1000, 0, 1000, 800})};
  EXPECT_EQ(screenMostlyContaining({900, 0, 300, 100}, screens)->id, 2u);
  EXPECT_EQ(screenMostlyContaining({700, 0, 400, 100}, screens)->id, 1u);
  // Equal overlap and no overlap at all both go to the earlier display.
  EXPECT_EQ(screenMostlyContaining({900, 0, 200, 100}, screens)->id, 1u);
  EXPECT_EQ(screenMostlyContaining({5000, 5000, 200, 100}, screens)->id, 1u);
  // Only the menu-bar strip, outside the visible frame, still counts.
  ScreenList lower{screen(1, {0, 0, 1000, 800}, {0, 0, 1000, 700}),
                   screen(2, {0, -800, 1000, 800}, {0, -800, 1000, 800})};
  EXPECT_EQ(screenMostlyContaining({0, 700, 100, 100}, lower)->id, 1u);
  EXPECT_FALSE(screenMostlyContaining({0, 0, 10, 10}, {}));
}

TEST(AccessibilityCoordinates, FlipThroughThePrimaryTopEdge) {
  ScreenList screens{screen(2, {-1000, 0, 1000, 1200}, {}), screen(1, {0, 0, 1440, 900}, {})};
  double top = primaryMaxY(screens);
  EXPECT_EQ(top, 900);
  Rect frame = cocoaRect({100, 50}, {800, 600}, top);
  EXPECT_EQ(frame, Rect(100, 250, 800, 600));
  Point back = axOrigin(frame, top);
  EXPECT_EQ(back.x, 100);
  EXPECT_EQ(back.y, 50);
  // Without a display at the origin the first one serves; without any, 0.
  EXPECT_EQ(primaryMaxY({screen(3, {10, 10, 100, 500}, {})}), 510);
  EXPECT_EQ(primaryMaxY({}), 0);
}

}  // namespace
}  // namespace orlune::windows
