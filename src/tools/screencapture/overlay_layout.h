#pragma once
// The overlay's geometry, apart from its drawing: the dragged area, the size label
// beside it, and the window under the pointer. All in the overlay's coordinates.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orlune::screencapture {

// The area between where the button went down and where the pointer is, kept inside
// the bounds: a drag from (100, 100) to (300, 200) gives 200 × 100 at (100, 100).
QRect selectionRect(QPoint anchor, QPoint current, const QRect& bounds);

// "200 × 100".
QString sizeLabel(QSize size);

// Where a label of the size goes beside the target: under it, its right edge on the
// target's; above it where there is no room under; inside its bottom-right corner where
// there is room on neither side. Always inside the bounds.
QRect labelRect(const QRect& target, QSize labelSize, const QRect& bounds, int gap);

// A window on screen, frame included, as the person sees it.
struct ShownWindow {
  std::uint32_t id = 0;  // the client window (the one the window list names)
  QRect frame;
  std::string title;
  friend bool operator==(const ShownWindow&, const ShownWindow&) = default;
};

// The front-most window whose frame holds the point; the list goes front to back.
std::optional<std::size_t> windowAt(const std::vector<ShownWindow>& frontToBack, QPoint point);

// A rectangle of the overlay in the frozen picture's pixels (ratio: pixels per unit).
QRect toPixels(const QRect& rect, double ratio);

}  // namespace orlune::screencapture
