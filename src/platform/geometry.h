#pragma once
// Points, sizes and rectangles in global screen points: origin at the bottom-left of
// the primary display, y upward.

#include <algorithm>
#include <cstdio>
#include <string>

namespace orlune::platform {

struct Point {
  double x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0, height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  Point origin;
  Size size;

  Rect() = default;
  Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}

  double minX() const { return origin.x; }
  double minY() const { return origin.y; }
  double maxX() const { return origin.x + size.width; }
  double maxY() const { return origin.y + size.height; }
  double midX() const { return origin.x + size.width / 2; }
  double midY() const { return origin.y + size.height / 2; }
  double width() const { return size.width; }
  double height() const { return size.height; }
  bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

  // The unflipped mouse-in-rect test: left and top edges inside, right and bottom out
  // (the mouse's y runs up to a screen's top edge, never down to its bottom one).
  bool containsPoint(Point p) const {
    return p.x >= minX() && p.x < maxX() && p.y > minY() && p.y <= maxY();
  }
  Rect intersection(const Rect& o) const {
    double x0 = std::max(minX(), o.minX()), y0 = std::max(minY(), o.minY());
    double x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
    if (x1 <= x0 || y1 <= y0) return Rect{};
    return Rect{x0, y0, x1 - x0, y1 - y0};
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// "(x, y, width, height)", as records and messages print a frame.
inline std::string describe(const Rect& r) {
  char text[128];
  std::snprintf(text, sizeof text, "(%g, %g, %g, %g)", r.minX(), r.minY(), r.width(), r.height());
  return text;
}

}  // namespace orlune::platform
