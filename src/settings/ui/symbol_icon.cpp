/*
 * Draws small single-colour line icons for named symbols into a transparent pixmap. symbolPixmap
 * picks a drawing by exact name match, and every drawing shares one pen and, for most shapes, one
 * box across the middle of the icon. The helper split draws window outlines divided into cells,
 * and arrow draws a shaft with two barbs. A name that matches no branch leaves the pixmap blank.
 */
#include "settings/ui/symbol_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace orlune::settings::ui {
namespace {

// A window outline split into columns × rows with the first cell filled.
void split(QPainter& p, const QRectF& r, int columns, int rows, const QColor& c) {
  // The outline comes first, then the cell dividers. Each column is r.width()/columns wide: for
  // side 16 the box is 13 wide, so a 2x1 split puts one divider at x = 1.5 + 6.5 = 8.
  p.drawRoundedRect(r, 1.5, 1.5);
  const double w = r.width() / columns, h = r.height() / rows;
  for (int i = 1; i < columns; ++i) p.drawLine(QPointF(r.left() + i * w, r.top()), QPointF(r.left() + i * w, r.bottom()));
  for (int j = 1; j < rows; ++j) p.drawLine(QPointF(r.left(), r.top() + j * h), QPointF(r.right(), r.top() + j * h));
  // The fill is inset from the top-left cell's edges so that it stays inside the 1.3-wide outline
  // and divider strokes instead of covering them.
  p.fillRect(QRectF(r.left(), r.top(), w, h).adjusted(1, 1, -0.5, -0.5), c);
}

void arrow(QPainter& p, QPointF from, QPointF to) {
  p.drawLine(from, to);
  // The barbs turn 2.6 radians from the shaft's direction, about 31° short of pointing straight
  // back. Each barb is 3.2 points long and starts at the tip.
  const double angle = std::atan2(to.y() - from.y(), to.x() - from.x());
  for (double turn : {2.6, -2.6}) {
    p.drawLine(to, to + QPointF(3.2 * std::cos(angle + turn), 3.2 * std::sin(angle + turn)));
  }
}

}  // namespace

QPixmap symbolPixmap(std::string_view symbol, int side, const QColor& colour) {
  // The pixmap has twice the pixels, and setting a device pixel ratio of 2 lets every coordinate
  // below stay in points, from 0 to side. For side 16 this is a 32×32 pixmap drawn in a 16×16
  // space.
  QPixmap pixmap(side * 2, side * 2);
  pixmap.setDevicePixelRatio(2);
  // A new QPixmap's pixels are undefined, so it is cleared before anything is painted.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  const double s = side;
  // For side 16 the box runs from x 1.5 to 14.5 and from y 3.2 to 12.8, the middle 60% of the
  // height.
  const QRectF box(1.5, s * 0.2, s - 3, s * 0.6);
  if (symbol == "rectangle.split.2x1.fill") {
    split(p, box, 2, 1, colour);
  } else if (symbol == "rectangle.split.1x2.fill") {
    split(p, box, 1, 2, colour);
  } else if (symbol == "rectangle.split.2x2.fill") {
    split(p, box, 2, 2, colour);
  } else if (symbol == "rectangle.split.3x1.fill") {
    split(p, box, 3, 1, colour);
  } else if (symbol == "rectangle.fill") {
    p.setBrush(colour);
    p.drawRoundedRect(box, 1.5, 1.5);
  } else if (symbol == "rectangle.inset.filled") {
    p.drawRoundedRect(box, 1.5, 1.5);
    p.fillRect(box.adjusted(3, 2.5, -3, -2.5), colour);
  } else if (symbol == "arrow.up.left.and.arrow.down.right") {
    arrow(p, QPointF(s / 2 - 1, s / 2 - 1), QPointF(2.5, 2.5));
    arrow(p, QPointF(s / 2 + 1, s / 2 + 1), QPointF(s - 2.5, s - 2.5));
  } else if (symbol == "arrow.down.right.and.arrow.up.left") {
    arrow(p, QPointF(2.5, 2.5), QPointF(s / 2 - 1.5, s / 2 - 1.5));
    arrow(p, QPointF(s - 2.5, s - 2.5), QPointF(s / 2 + 1.5, s / 2 + 1.5));
  } else if (symbol == "rectangle.on.rectangle") {
    // The back window is only outlined. The front window is drawn after the brush is set, so it is
    // filled and covers the part of the back window it overlaps.
    p.drawRoundedRect(QRectF(4.5, s * 0.15, s - 6, s * 0.5), 1.5, 1.5);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(1.5, s * 0.4, s - 6, s * 0.5), 1.5, 1.5);
  } else if (symbol == "arrow.uturn.backward") {
    QPainterPath path;
    path.moveTo(s - 3, s - 3);
    path.lineTo(s - 3, s * 0.55);
    // The arc starts at angle 0, the right middle of its rectangle, and sweeps 90°
    // counter-clockwise to the top middle. The line then runs left from there at height 0.25 *
    // side.
    path.arcTo(QRectF(s * 0.35, s * 0.25, s * 0.6 - 3, s * 0.6), 0, 90);
    path.lineTo(3, s * 0.25);
    p.drawPath(path);
    arrow(p, QPointF(s * 0.4, s * 0.25), QPointF(2.5, s * 0.25));
  } else if (symbol == "gearshape") {
    p.drawEllipse(QPointF(s / 2, s / 2), s * 0.28, s * 0.28);
    p.drawEllipse(QPointF(s / 2, s / 2), s * 0.1, s * 0.1);
    for (int i = 0; i < 8; ++i) {
      // There are eight teeth, 45° apart. Each runs from 0.3 * side to 0.43 * side from the
      // centre, just outside the ring's radius of 0.28 * side.
      const double a = i * M_PI / 4;
      p.drawLine(QPointF(s / 2 + s * 0.3 * std::cos(a), s / 2 + s * 0.3 * std::sin(a)),
                 QPointF(s / 2 + s * 0.43 * std::cos(a), s / 2 + s * 0.43 * std::sin(a)));
    }
  } else if (symbol == "rectangle.stack") {
    p.drawRoundedRect(QRectF(1.5, s * 0.35, s - 3, s * 0.5), 1.5, 1.5);
    p.drawLine(QPointF(3.5, s * 0.25), QPointF(s - 3.5, s * 0.25));
    p.drawLine(QPointF(5.5, s * 0.15), QPointF(s - 5.5, s * 0.15));
  } else if (symbol == "magnifyingglass") {
    p.drawEllipse(QPointF(s * 0.42, s * 0.42), s * 0.27, s * 0.27);
    p.drawLine(QPointF(s * 0.62, s * 0.62), QPointF(s - 2, s - 2));
  } else if (symbol == "macwindow") {
    p.drawRoundedRect(box.adjusted(0, -1, 0, 1), 1.5, 1.5);
    p.drawLine(QPointF(box.left(), box.top() + 2.5), QPointF(box.right(), box.top() + 2.5));
  } else if (symbol == "text.quote") {
    for (int i = 0; i < 3; ++i) {
      const double y = s * 0.3 + i * s * 0.2;
      p.drawLine(QPointF(i == 0 ? 2 : 5, y), QPointF(s - 2, y));
    }
    // The bar sits at x 2, beside the second and third lines (y 0.5 * side and 0.7 * side), which
    // start at x 5 to leave it room.
    p.drawLine(QPointF(2, s * 0.45), QPointF(2, s * 0.75));
  }
  return pixmap;
}

}  // namespace orlune::settings::ui
