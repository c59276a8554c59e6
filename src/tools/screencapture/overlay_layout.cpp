/*
 * Geometry helpers for the overlay that touch no widget. selectionRect normalises a drag, and
 * labelRect places the size pill. windowAt hit-tests the window list, and toPixels turns overlay
 * units into picture pixels.
 */
#include "tools/screencapture/overlay_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orlune::screencapture {

QRect selectionRect(QPoint anchor, QPoint current, const QRect& bounds) {
  const int left = std::min(anchor.x(), current.x());
  const int top = std::min(anchor.y(), current.y());
  // Width and height are absolute differences, so dragging up-left gives the same rectangle as
  // dragging down-right.
  QRect rect(left, top, std::abs(current.x() - anchor.x()), std::abs(current.y() - anchor.y()));
  QRect inside = rect.intersected(bounds);
  // With no overlap, or a zero-sized drag, the result is 0×0 at the drag's corner, which callers
  // treat as empty.
  return inside.isValid() ? inside : QRect(rect.topLeft(), QSize(0, 0));
}

QString sizeLabel(QSize size) {
  return QStringLiteral("%1 \u00d7 %2").arg(size.width()).arg(size.height());
}

QRect labelRect(const QRect& target, QSize labelSize, const QRect& bounds, int gap) {
  const int right = target.x() + target.width();
  const int bottom = target.y() + target.height();
  int x = right - labelSize.width();
  int y = 0;
  if (bottom + gap + labelSize.height() <= bounds.y() + bounds.height()) {
    y = bottom + gap;
  } else if (target.y() - gap - labelSize.height() >= bounds.y()) {
    y = target.y() - gap - labelSize.height();
  } else {
    x = right - gap - labelSize.width();
    y = bottom - gap - labelSize.height();
  }
  // std::max keeps the clamp's upper limit no lower than its lower one when the label is wider
  // than the bounds; the label then starts at the left edge.
  x = std::clamp(x, bounds.x(), std::max(bounds.x(), bounds.x() + bounds.width() - labelSize.width()));
  y = std::clamp(y, bounds.y(),
                 std::max(bounds.y(), bounds.y() + bounds.height() - labelSize.height()));
  return QRect(QPoint(x, y), labelSize);
}

std::optional<std::size_t> windowAt(const std::vector<ShownWindow>& frontToBack, QPoint point) {
  for (std::size_t i = 0; i < frontToBack.size(); ++i)
    if (frontToBack[i].frame.contains(point)) return i;
  return std::nullopt;
}

QRect toPixels(const QRect& rect, double ratio) {
  const int left = static_cast<int>(std::lround(rect.x() * ratio));
  const int top = static_cast<int>(std::lround(rect.y() * ratio));
  // Edges are rounded, not the size: x 1, width 3 at ratio 1.5 gives edges 2 and 6, width 4, so
  // adjacent rectangles stay flush.
  const int right = static_cast<int>(std::lround((rect.x() + rect.width()) * ratio));
  const int bottom = static_cast<int>(std::lround((rect.y() + rect.height()) * ratio));
  return QRect(left, top, right - left, bottom - top);
}

}  // namespace orlune::screencapture
