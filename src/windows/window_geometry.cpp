/*
 * Pure rectangle arithmetic for the window commands, with no window access. resized grows or
 * shrinks a frame around its centre and then clamps it into bounds. relocated maps a frame onto
 * another display in proportion to the two visible frames. screenMostlyContaining picks a display
 * by overlap area. primaryMaxY, cocoaRect and axOrigin flip between global y-up coordinates and
 * the accessibility service's y-down coordinates; both directions must use the same primaryMaxY
 * value.
 */
#include "windows/window_geometry.h"

#include <algorithm>

namespace orlune::windows {

// For example, a 100 × 100 frame shrunk by 32 per side asks for 36 × 36 and is raised to 240 ×
// 180. Growing a 1000-wide frame by 32 in 1200-wide bounds gives 1064.
Rect resized(const Rect& r, double byPerSide, const Rect& within) {
  // The bounds limit first, the minimum second: tiny bounds still give 240 by 180.
  double width = std::max(std::min(within.width(), r.width() + 2 * byPerSide), 240.0);
  double height = std::max(std::min(within.height(), r.height() + 2 * byPerSide), 180.0);
  double x = r.midX() - width / 2;
  double y = r.midY() - height / 2;
  // The lower and left edges are clamped first, the upper and right edges last. When the size
  // exceeds the bounds (bounds under 240 by 180), the second clamp wins and the frame overhangs
  // the lower and left edges.
  if (x <= within.minX()) x = within.minX();
  if (y <= within.minY()) y = within.minY();
  if (within.maxX() - width < x) x = within.maxX() - width;
  if (within.maxY() - height < y) y = within.maxY() - height;
  return Rect{x, y, width, height};
}

std::optional<Rect> relocated(const Rect& r, const Screen& from, int step,
                              const ScreenList& screens) {
  const auto n = static_cast<long long>(screens.size());
  if (n < 2) return std::nullopt;
  auto it = std::find_if(screens.begin(), screens.end(),
                         [&](const Screen& s) { return s.id == from.id; });
  if (it == screens.end()) return std::nullopt;
  const Rect& sv = from.visibleFrame;
  // Proportions of an empty visible frame mean nothing; dividing would spread
  // infinities into the window's frame.
  if (!(sv.width() > 0) || !(sv.height() > 0)) return std::nullopt;
  long long i = it - screens.begin();
  // This is a modulo that stays non-negative for negative steps. With i = 0, step = -1 and n = 3:
  // -1 % 3 is -1, plus 3 gives 2, and 2 % 3 is 2, the last display.
  long long j = ((i + step) % n + n) % n;
  const Rect& tv = screens[static_cast<std::size_t>(j)].visibleFrame;
  // Nor can a window be laid out on a display without a visible area.
  if (!(tv.width() > 0) || !(tv.height() > 0)) return std::nullopt;
  // The offset and size keep their share of the visible frame. A frame 300 in from the left of a
  // 1200-wide source sits 500 in on a 2000-wide target.
  return Rect{tv.minX() + tv.width() * ((r.minX() - sv.minX()) / sv.width()),
              tv.minY() + tv.height() * ((r.minY() - sv.minY()) / sv.height()),
              tv.width() * (r.width() / sv.width()), tv.height() * (r.height() / sv.height())};
}

std::optional<Screen> screenMostlyContaining(const Rect& r, const ScreenList& screens) {
  if (screens.empty()) return std::nullopt;
  auto overlap = [&](const Screen& s) {
    Rect i = s.frame.intersection(r);
    return i.width() * i.height();
  };
  // Starting from the first display with a strict comparison below sends ties, and the case of no
  // overlap anywhere, to the earlier display.
  const Screen* best = &screens.front();
  double bestOverlap = overlap(*best);
  for (const Screen& s : screens) {
    double o = overlap(s);
    if (o > bestOverlap) {
      best = &s;
      bestOverlap = o;
    }
  }
  return *best;
}

double primaryMaxY(const ScreenList& screens) {
  for (const Screen& s : screens)
    if (s.frame.origin.x == 0 && s.frame.origin.y == 0) return s.frame.maxY();
  return screens.empty() ? 0 : screens.front().frame.maxY();
}

Rect cocoaRect(Point axOrigin, Size size, double primaryMaxY) {
  // Example: with primaryMaxY 900, an accessibility top at y 100 and a height of 300, the frame's
  // bottom is 900 - 100 - 300 = 500.
  return Rect{axOrigin.x, (primaryMaxY - axOrigin.y) - size.height, size.width, size.height};
}

Point axOrigin(const Rect& cocoaRect, double primaryMaxY) {
  // The inverse of cocoaRect: the top edge maxY is mirrored to the accessibility y, so 900 - (500
  // + 300) = 100.
  return Point{cocoaRect.minX(), primaryMaxY - cocoaRect.maxY()};
}

}  // namespace orlune::windows
