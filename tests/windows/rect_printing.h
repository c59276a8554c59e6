#pragma once
// Readable rectangles in test failures.

#include <ostream>

#include "platform/geometry.h"

namespace orlune::platform {

inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.minX() << ", " << r.minY() << ", " << r.width() << ", " << r.height() << ")";
}

}  // namespace orlune::platform
