/*
 * Maps each window command to a small picture of its effect, so that commands sharing a symbol
 * name still draw differently. Placement commands become an area picture: a grid of cells with the
 * target filled, or a filled window centred in the outline without lines. The other commands
 * become a plain picture of their own kind, with a one-by-one grid and an empty target. All
 * positions are fractions of the outline measured from its top-left corner, so row 0 is the top
 * row.
 */
#include "windows/window_command_picture.h"

namespace orlune::windows {
namespace {

using Kind = CommandPicture::Kind;

// The cells from (column, row) spanning `across` × `down` of a columns × rows grid.
CommandPicture cells(int columns, int rows, int column, int row, int across = 1, int down = 1) {
  // Fractions of the outline. For example, cells(3, 1, 1, 0, 2) gives w = 1/3, left = 1/3 and
  // width = 2/3, which is the last two thirds; the single row fills the height.
  const double w = 1.0 / columns, h = 1.0 / rows;
  return {Kind::area, columns, rows, column * w, row * h, across * w, down * h};
}

// A filled window centred in the outline, without lines.
CommandPicture centred(double width, double height) {
  // The margins are equal on both sides. Width 0.84 leaves (1 - 0.84) / 2 = 0.08 on the left and
  // 0.08 on the right.
  return {Kind::area, 1, 1, (1 - width) / 2, (1 - height) / 2, width, height};
}

// A zero width and height mean no filled target; only the kind tells the drawing what to show.
CommandPicture plain(Kind kind) {
  return {kind, 1, 1, 0, 0, 0, 0};
}

}  // namespace

CommandPicture commandPicture(WindowCommand command) {
  using C = WindowCommand::Case;
  // The grids match the targets' own splits: halves use a 2 × 1 or 1 × 2 grid, quarters 2 × 2, and
  // thirds 3 × 1 or 1 × 3.
  switch (command.value()) {
    case C::leftHalf:
      return cells(2, 1, 0, 0);
    case C::rightHalf:
      return cells(2, 1, 1, 0);
    case C::topHalf:
      return cells(1, 2, 0, 0);
    case C::bottomHalf:
      return cells(1, 2, 0, 1);
    case C::topLeftQuarter:
      return cells(2, 2, 0, 0);
    case C::topRightQuarter:
      return cells(2, 2, 1, 0);
    case C::bottomLeftQuarter:
      return cells(2, 2, 0, 1);
    case C::bottomRightQuarter:
      return cells(2, 2, 1, 1);
    case C::firstThird:
      return cells(3, 1, 0, 0);
    case C::centerThird:
      return cells(3, 1, 1, 0);
    case C::lastThird:
      return cells(3, 1, 2, 0);
    case C::firstTwoThirds:
      return cells(3, 1, 0, 0, 2);
    case C::lastTwoThirds:
      return cells(3, 1, 1, 0, 2);
    case C::topThird:
      return cells(1, 3, 0, 0);
    case C::bottomThird:
      return cells(1, 3, 0, 2);
    case C::maximize:
      return centred(1, 1);
    case C::almostMaximize:
      return centred(0.84, 0.76);
    case C::center:
      // The window keeps its size: a small one in the middle.
      return centred(0.44, 0.46);
    case C::reasonableSize:
      return centred(0.62, 0.6);
    case C::makeLarger:
      return plain(Kind::grow);
    case C::makeSmaller:
      return plain(Kind::shrink);
    case C::previousDisplay:
      return plain(Kind::previousDisplay);
    case C::nextDisplay:
      return plain(Kind::nextDisplay);
    case C::restore:
      return plain(Kind::restore);
  }
  // Reached only when the value matches none of the cases above.
  return plain(Kind::restore);
}

}  // namespace orlune::windows
