/*
 * Checks the switcher's layout arithmetic by feeding entry counts and width limits into the pure
 * functions and comparing exact geometry. The width limit comes from the screen width. The metrics
 * come from the entry count and that limit. Row count, panel size and the highlight offset all
 * come from those metrics, and the frame comes from centring the panel size on the screen.
 */
#include "switcher/switcher_layout.h"

#include <gtest/gtest.h>

namespace orlune::switcher::layout {
namespace {
using platform::Rect;
using platform::Size;

// 1440 × 0.86 gives 1238.4, while 150 × 0.86 gives 129, which is below the floor of 160.
TEST(SwitcherLayout, WidthLimitHasAFloor) {
  EXPECT_DOUBLE_EQ(maxPanelWidth(150), 160);
  EXPECT_DOUBLE_EQ(maxPanelWidth(1440), 1238.4);
}

// One row of the metrics table: entries and limit go in, and the other fields are the expected
// values.
struct MetricsCase {
  std::int64_t entries;
  double limit;
  std::int64_t columns;
  double iconSize;
  double itemWidth;
};

TEST(SwitcherLayout, MetricsFollowTheWidthLimit) {
  const MetricsCase cases[] = {
      {11, 1238.4, 11, 96, 102},              // fits at full size
      {12, 1238.4, 12, 95.2 - 6, 95.2},       // one row, shrunken
      {17, 1238.4, 16, 56, 68},               // two rows at minimum size
      {0, 1238.4, 1, 96, 102},                // empty: metrics for one entry
      {1, 160, 1, 96, 102},                   // 102 <= 108
      {2, 160, 1, 56, 68},                    // fitted 52 < 68
      {1, 100, 1, 96, 102},                   // below the floor counts as 160
      {3, 3 * 102 + 2 * 4 + 52, 3, 96, 102},  // exactly the available width
      {5, 5 * 68 + 4 * 4 + 52, 5, 62, 68},    // fitted exactly the minimum
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.entries << " entries, limit " << c.limit);
    LayoutMetrics m = layoutMetrics(c.entries, c.limit);
    EXPECT_EQ(m.columns, c.columns);
    EXPECT_NEAR(m.iconSize, c.iconSize, 1e-9);
    EXPECT_NEAR(m.itemWidth, c.itemWidth, 1e-9);
    // Tile and row heights are derived from the icon size and are checked in every case.
    EXPECT_NEAR(m.tileSize, m.iconSize + 6, 1e-9);
    EXPECT_NEAR(m.rowHeight, m.tileSize + 20, 1e-9);
  }
}

TEST(SwitcherLayout, SeventeenEntriesGiveTwoRowsOfSixteen) {
  LayoutMetrics m = layoutMetrics(17, 1238.4);
  EXPECT_EQ(rowCount(17, m), 2);
  Size s = panelSize(17, m);
  EXPECT_DOUBLE_EQ(s.width, 16 * 68 + 15 * 4 + 52);
  EXPECT_DOUBLE_EQ(s.height, 2 * 82 + 10 + 40);
}

// Sixteen items make a content width of 1148, so the lone last item starts at (1148 − 68) / 2 =
// 540, plus a 3-point inset to its tile. Its y is one row of 82 plus 10 of row spacing.
TEST(SwitcherLayout, HighlightOfAShorterLastRowIsCentred) {
  LayoutMetrics m = layoutMetrics(17, 1238.4);
  auto offset = selectedTileOffset(17, 16, m);
  ASSERT_TRUE(offset);
  EXPECT_DOUBLE_EQ(offset->x, 543);
  EXPECT_DOUBLE_EQ(offset->y, 92);
  auto first = selectedTileOffset(17, 0, m);
  EXPECT_DOUBLE_EQ(first->x, 3);
  EXPECT_DOUBLE_EQ(first->y, 0);
  auto fifteenth = selectedTileOffset(17, 15, m);
  EXPECT_DOUBLE_EQ(fifteenth->x, 3 + 15 * 72);
}

TEST(SwitcherLayout, NoHighlightWithoutASelectionInTheList) {
  LayoutMetrics m = layoutMetrics(3, 1238.4);
  EXPECT_FALSE(selectedTileOffset(3, std::nullopt, m));
  EXPECT_FALSE(selectedTileOffset(3, 3, m));
  EXPECT_FALSE(selectedTileOffset(3, -1, m));
  // An empty list has no valid index, not even 0.
  EXPECT_FALSE(selectedTileOffset(0, 0, layoutMetrics(0, 1238.4)));
}

TEST(SwitcherLayout, ElevenEntriesMakeAPanelCentredOnTheScreen) {
  LayoutMetrics m = layoutMetrics(11, maxPanelWidth(1440));
  Size s = panelSize(11, m);
  EXPECT_DOUBLE_EQ(s.width, 1214);
  EXPECT_DOUBLE_EQ(s.height, 162);
  // The panel is centred in the visible rect: x = (1440 − 1214) / 2 = 113 and y = 50 + (825 − 162)
  // / 2 = 381.5.
  Rect frame = centredFrame(s, Rect{0, 50, 1440, 825});
  EXPECT_EQ(frame, (Rect{113, 381.5, 1214, 162}));
}

// The width is only the 52 of padding, but the height still holds one full-size row: 122 + 40.
TEST(SwitcherLayout, EmptyListStillMeasuresOneRow) {
  Size s = panelSize(0, layoutMetrics(0, 1238.4));
  EXPECT_DOUBLE_EQ(s.width, 52);
  EXPECT_DOUBLE_EQ(s.height, 162);
}

}  // namespace
}  // namespace orlune::switcher::layout
