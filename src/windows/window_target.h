#pragma once
// The frame each window command gives a window.

#include <functional>
#include <optional>

#include "platform/geometry.h"
#include "windows/window_command.h"

namespace orlune::windows {

// Moves the window's frame by a number of displays (-1 previous, +1 next); absent
// when there is nowhere to go.
using Relocate = std::function<std::optional<platform::Rect>(int step)>;

// The frame the command gives a window whose frame is `current`, on a display whose
// visible frame is `visibleFrame`. Absent for restore, and for the display moves
// without a relocate function or when it finds no target.
std::optional<platform::Rect> targetRect(WindowCommand command, const platform::Rect& current,
                                         const platform::Rect& visibleFrame,
                                         const Relocate& relocate);

}  // namespace orlune::windows
