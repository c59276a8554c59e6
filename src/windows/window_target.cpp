/*
 * Computes the frame each window command gives a window, all inside one visible frame in y-up
 * global coordinates. Splits are fractions of that frame, so top pieces start at midY or near
 * maxY. Centred sizes are capped at the visible frame. Grow and shrink delegate to resized with a
 * fixed step. Display moves call the relocate function supplied by the caller, and restore has no
 * target here because its frame comes from the caller's memory.
 */
#include "windows/window_target.h"

#include <algorithm>

#include "windows/window_geometry.h"

namespace orlune::windows {
namespace {

// The fractions and minimum sizes used by almostMaximize and reasonableSize, and the points added
// or removed per side by makeLarger and makeSmaller.
constexpr double half = 0.5;
constexpr double almostMaximized = 0.92;
constexpr double reasonableWidth = 0.7, reasonableHeight = 0.8;
constexpr double reasonableMinWidth = 720, reasonableMinHeight = 540;
constexpr double stepPerSide = 32;

// Centres a size on the visible frame's midpoint. The result can extend past the frame only if the
// size exceeds it, which the callers below prevent except for almostMaximize's fractions.
Rect centred(const Rect& v, double width, double height) {
  return Rect{v.midX() + -0.5 * width, v.midY() + -0.5 * height, width, height};
}

}  // namespace

std::optional<Rect> targetRect(WindowCommand command, const Rect& current, const Rect& v,
                               const Relocate& relocate) {
  // For example, a 1200-wide frame gives a third of 400 and two thirds of 800, so centerThird
  // starts at minX + 400 and lastThird at minX + 800.
  const double third = v.width() / 3, twoThirds = (v.width() + v.width()) / 3;
  const double halfW = v.width() * half, halfH = v.height() * half;
  switch (command.value()) {
    case WindowCommand::Case::leftHalf:
      return Rect{v.minX(), v.minY(), halfW, v.height()};
    case WindowCommand::Case::rightHalf:
      // The right half starts at the horizontal midpoint, minX plus half the width.
      return Rect{v.midX(), v.minY(), halfW, v.height()};
    case WindowCommand::Case::topHalf:
      // With y pointing up, the top half runs from midY to maxY, and the bottom half starts at
      // minY.
      return Rect{v.minX(), v.midY(), v.width(), halfH};
    case WindowCommand::Case::bottomHalf:
      return Rect{v.minX(), v.minY(), v.width(), halfH};
    case WindowCommand::Case::topLeftQuarter:
      return Rect{v.minX(), v.midY(), halfW, halfH};
    case WindowCommand::Case::topRightQuarter:
      return Rect{v.midX(), v.midY(), halfW, halfH};
    case WindowCommand::Case::bottomLeftQuarter:
      return Rect{v.minX(), v.minY(), halfW, halfH};
    case WindowCommand::Case::bottomRightQuarter:
      return Rect{v.midX(), v.minY(), halfW, halfH};
    case WindowCommand::Case::firstThird:
      return Rect{v.minX(), v.minY(), third, v.height()};
    case WindowCommand::Case::centerThird:
      return Rect{v.minX() + third, v.minY(), third, v.height()};
    case WindowCommand::Case::lastThird:
      return Rect{v.minX() + twoThirds, v.minY(), third, v.height()};
    case WindowCommand::Case::firstTwoThirds:
      return Rect{v.minX(), v.minY(), twoThirds, v.height()};
    case WindowCommand::Case::lastTwoThirds:
      return Rect{v.minX() + third, v.minY(), twoThirds, v.height()};
    case WindowCommand::Case::topThird:
      // The top third's bottom edge sits one third of the height below maxY.
      return Rect{v.minX(), v.maxY() - v.height() / 3, v.width(), v.height() / 3};
    case WindowCommand::Case::bottomThird:
      return Rect{v.minX(), v.minY(), v.width(), v.height() / 3};
    case WindowCommand::Case::maximize:
      return v;
    case WindowCommand::Case::almostMaximize:
      return centred(v, v.width() * almostMaximized, v.height() * almostMaximized);
    case WindowCommand::Case::center:
      // Center keeps the window's size, clipped to the visible frame, and only moves it.
      return centred(v, std::min(v.width(), current.width()),
                     std::min(v.height(), current.height()));
    case WindowCommand::Case::reasonableSize:
      // Each side is the larger of a fraction and a minimum, then capped at the frame. On 1440 ×
      // 900 this gives max(720, 1008) = 1008 by max(540, 720) = 720. On 800 × 600 it gives 720 by
      // max(540, 480) = 540.
      return centred(
          v, std::min(v.width(), std::max(reasonableMinWidth, v.width() * reasonableWidth)),
          std::min(v.height(), std::max(reasonableMinHeight, v.height() * reasonableHeight)));
    case WindowCommand::Case::makeLarger:
      // The bounds passed in are the visible frame, so a grown window stays on its display.
      return resized(current, stepPerSide, v);
    case WindowCommand::Case::makeSmaller:
      return resized(current, -stepPerSide, v);
    case WindowCommand::Case::previousDisplay:
      // An empty relocate function yields no target, which the caller turns into a beep.
      return relocate ? relocate(-1) : std::nullopt;
    case WindowCommand::Case::nextDisplay:
      return relocate ? relocate(+1) : std::nullopt;
    case WindowCommand::Case::restore:
      // Restore's frame is held by the caller, so there is nothing to compute here.
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace orlune::windows
