/*
 * Sizes the switcher grid from the entry count and a width limit alone. layoutMetrics first tries
 * one row at the preferred icon size, then one row shrunk to fit, and finally wraps rows at the
 * minimum size. The other functions derive from those metrics the row count, the highlight's
 * offset, the panel size and a frame centred on the screen. A short last row is centred under the
 * widest row.
 */
#include "switcher/switcher_layout.h"

#include <algorithm>
#include <cmath>

namespace orlune::switcher::layout {

double maxPanelWidth(double visibleWidth) {
  // Uses 86% of the visible width, but never less than 160. For example, 1000 gives 860.
  return std::max(visibleWidth * 0.86, 160.0);
}

double rowWidth(std::int64_t n, double w) {
  if (n < 1) return 0;
  // Counts n items and n-1 gaps. For example, n=3 and w=102 give 306+8=314.
  return static_cast<double>(n) * w + interItemSpacing * static_cast<double>(n - 1);
}

LayoutMetrics makeLayoutMetrics(std::int64_t columns, double iconSize, double itemWidth) {
  // The tile adds padding on both sides of the icon, and a row stacks the spacing, tile and label.
  // For example, icon 96 gives tile 102 and row height 122.
  double tile = iconSize + 2 * tilePadding;
  return LayoutMetrics{columns, iconSize, itemWidth, tile, titleSpacing + tile + labelHeight};
}

LayoutMetrics layoutMetrics(std::int64_t entryCount, double maxWidth) {
  const std::int64_t n = entryCount < 1 ? 1 : entryCount;
  const double limit = std::max(maxWidth, minimumPanelWidth);
  // Side margins come off both edges. For example, 860 leaves 808. Five entries then fit in one
  // row at icon 96 (526 ≤ 808).
  const double available = std::max(1.0, limit - 2 * topSideMargin);
  const double preferredItem = preferredIconSize + 2 * tilePadding;
  const double minItem = std::max(minimumItemWidth, minimumIconSize + 2 * tilePadding);
  if (rowWidth(n, preferredItem) <= available)
    return makeLayoutMetrics(n, preferredIconSize, preferredItem);
  // Ten entries in 808: (808-36)/10 = 77.2 ≥ 68, so one row with icons of 71.2.
  const double fitted =
      (available - interItemSpacing * static_cast<double>(n - 1)) / static_cast<double>(n);
  if (fitted >= minItem)
    return makeLayoutMetrics(n, std::min(fitted - 2 * tilePadding, preferredIconSize), fitted);
  // Twenty entries in 808 give a fitted width of 36.6 < 68. trunc(812/72) = 11 columns at the
  // minimum size.
  auto perRow = static_cast<std::int64_t>(
      std::trunc((available + interItemSpacing) / (minItem + interItemSpacing)));
  std::int64_t columns = std::min(n, std::max<std::int64_t>(1, perRow));
  return makeLayoutMetrics(columns, minimumIconSize, minItem);
}

std::int64_t rowCount(std::int64_t entryCount, const LayoutMetrics& m) {
  if (entryCount < 1) return 0;
  // Rounds up. For example, 20 entries in 11 columns need 2 rows.
  return (entryCount + m.columns - 1) / m.columns;
}

std::optional<platform::Point> selectedTileOffset(std::int64_t count,
                                                  std::optional<std::int64_t> selection,
                                                  const LayoutMetrics& m) {
  if (!selection || *selection < 0 || *selection >= count) return std::nullopt;
  const std::int64_t row = *selection / m.columns;
  const std::int64_t col = *selection % m.columns;
  const std::int64_t widest = std::min(count, m.columns);
  // The last row's width is centred under the widest row. For example, with 20 entries in 11
  // columns, selection 15 falls in row 1 and column 4, and row 1 holds 9. The shift is (788-644)/2
  // = 72, and half the spare cell width centres the tile within its cell.
  const std::int64_t inRow = std::min(count - row * m.columns, m.columns);
  double x = (m.itemWidth - m.tileSize) * 0.5 +
             (m.itemWidth + interItemSpacing) * static_cast<double>(col) +
             (rowWidth(widest, m.itemWidth) - rowWidth(inRow, m.itemWidth)) * 0.5;
  double y = (m.rowHeight + rowSpacing) * static_cast<double>(row);
  return platform::Point{x, y};
}

platform::Size panelSize(std::int64_t count, const LayoutMetrics& m) {
  // An empty list still gets one row. Its width is then the margins alone, 52.
  const std::int64_t rows = std::max<std::int64_t>(1, rowCount(count, m));
  const std::int64_t widest = std::min(count, m.columns);
  double width = rowWidth(widest, m.itemWidth) + 2 * topSideMargin;
  double height = static_cast<double>(rows) * m.rowHeight +
                  static_cast<double>(rows - 1) * rowSpacing + topSideMargin + bottomMargin;
  return platform::Size{width, height};
}

platform::Rect centredFrame(platform::Size size, const platform::Rect& visible) {
  return platform::Rect{visible.midX() - size.width * 0.5, visible.midY() - size.height * 0.5,
                        size.width, size.height};
}

}  // namespace orlune::switcher::layout
