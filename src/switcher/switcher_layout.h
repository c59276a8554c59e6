#pragma once
// The switcher grid's measurements, from the entry count and the width limit alone,
// so the panel's size is known before anything is drawn. Lengths in points.

#include <cstdint>
#include <optional>

#include "platform/geometry.h"

namespace orlune::switcher::layout {

inline constexpr double preferredIconSize = 96;
inline constexpr double minimumIconSize = 56;
inline constexpr double minimumItemWidth = 68;
inline constexpr double tilePadding = 3;
inline constexpr double interItemSpacing = 4;
inline constexpr double rowSpacing = 10;
inline constexpr double panelCorner = 24;
inline constexpr double topSideMargin = 26;
inline constexpr double bottomMargin = 14;
inline constexpr double titleSpacing = 6;
inline constexpr double labelHeight = 14;
inline constexpr double selectionAnimationDuration = 0.12;
inline constexpr double minimumPanelWidth = 160;

struct LayoutMetrics {
  std::int64_t columns = 1;
  double iconSize = 0;
  double itemWidth = 0;
  double tileSize = 0;
  double rowHeight = 0;
  friend bool operator==(const LayoutMetrics&, const LayoutMetrics&) = default;
};

// The widest the panel may become on a screen of this visible width.
double maxPanelWidth(double visibleWidth);
double rowWidth(std::int64_t itemCount, double itemWidth);
LayoutMetrics makeLayoutMetrics(std::int64_t columns, double iconSize, double itemWidth);
// maxPanelWidth below 160 counts as 160.
LayoutMetrics layoutMetrics(std::int64_t entryCount, double maxPanelWidth);
std::int64_t rowCount(std::int64_t entryCount, const LayoutMetrics& metrics);
// The highlight's offset from the grid's top-left corner (y down), absent without a
// selection inside the list.
std::optional<platform::Point> selectedTileOffset(std::int64_t entryCount,
                                                  std::optional<std::int64_t> selection,
                                                  const LayoutMetrics& metrics);
// The whole panel: grid plus margins, for at least one row.
platform::Size panelSize(std::int64_t entryCount, const LayoutMetrics& metrics);
// The panel's frame, centred in a screen's visible frame.
platform::Rect centredFrame(platform::Size size, const platform::Rect& visibleFrame);

}  // namespace orlune::switcher::layout
