#pragma once
// The arithmetic behind the window commands: grow and shrink, the proportional move
// to another display, the display a window mostly covers, and the flip between
// global coordinates (origin bottom-left, y up) and the accessibility service's
// (origin top-left of the primary display, y down). Nothing here touches a window.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/geometry.h"

namespace orlune::windows {

using platform::Point;
using platform::Rect;
using platform::Size;

// One display in the platform's order. Two readings of the list describe the same
// display when their ids match.
struct Screen {
  std::uint64_t id = 0;
  Rect frame;         // the whole display
  Rect visibleFrame;  // without the menu bar and the Dock
};

using ScreenList = std::vector<Screen>;

// Grows (positive step) or shrinks the frame by the step on every side around its
// centre, no larger than the bounds and no smaller than 240 by 180, then pushes it
// back inside the bounds; a frame larger than the bounds overhangs their lower edges.
Rect resized(const Rect& r, double byPerSide, const Rect& within);

// The frame moved by `step` displays along the list (wrapping), keeping its position
// and size relative to the visible frames. Absent with fewer than two displays, when
// the source is not in the list, or when the source's visible frame has no area.
std::optional<Rect> relocated(const Rect& r, const Screen& from, int step,
                              const ScreenList& screens);

// The display whose whole frame shares the largest area with the rectangle; ties and
// no overlap at all go to the earlier display. Absent only for an empty list.
std::optional<Screen> screenMostlyContaining(const Rect& r, const ScreenList& screens);

// The top edge of the display at origin (0, 0), else of the first display; 0 without
// displays.
double primaryMaxY(const ScreenList& screens);

// A window's frame from its accessibility position (top-left corner) and size.
Rect cocoaRect(Point axOrigin, Size size, double primaryMaxY);
// The accessibility position (top-left corner) of a frame.
Point axOrigin(const Rect& cocoaRect, double primaryMaxY);

}  // namespace orlune::windows
