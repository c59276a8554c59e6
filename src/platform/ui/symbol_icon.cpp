/*
 * Draws line-art icons with QPainter for named symbols and for window commands. Each public entry
 * saves the painter and lets prepare move it to the largest square centred in the box, with a
 * round-capped pen and no brush. It then draws in that square's coordinates, from 0 to side, and
 * restores the painter. draw handles the window-command symbols and hands other names to drawMore;
 * a false result means the name is unknown, and hasSymbol turns that into its answer.
 */
#include "platform/ui/symbol_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "windows/window_command_picture.h"

namespace orlune::platform::qt {
namespace {

// A straight arrow with an open head at to. Each arm is 3.2 long, turned 2.6 radians from the
// line's direction so that it points back along the line. For from (0,0) to (10,0), the arms end
// near (7.26, 1.65) and (7.26, -1.65).
void arrow(QPainter& p, QPointF from, QPointF to) {
  p.drawLine(from, to);
  const double angle = std::atan2(to.y() - from.y(), to.x() - from.x());
  for (double turn : {2.6, -2.6}) {
    p.drawLine(to, to + QPointF(3.2 * std::cos(angle + turn), 3.2 * std::sin(angle + turn)));
  }
}

// An open arrowhead at `to`, pointing away from `from`, its arms `length` long.
void arrowHead(QPainter& p, QPointF from, QPointF to, double length) {
  const double angle = std::atan2(to.y() - from.y(), to.x() - from.x());
  // One path rather than two lines, so the pen's round join shapes the tip.
  QPainterPath head;
  head.moveTo(to + QPointF(length * std::cos(angle + 2.4), length * std::sin(angle + 2.4)));
  head.lineTo(to);
  head.lineTo(to + QPointF(length * std::cos(angle - 2.4), length * std::sin(angle - 2.4)));
  p.drawPath(head);
}

// A page with its top-right corner folded over.
void page(QPainter& p, const QRectF& r, double fold) {
  QPainterPath outline;
  // Three corners are rounded with a radius of 1 by quadratic curves whose control point is the
  // square corner; the top-right corner is cut off diagonally by fold.
  outline.moveTo(r.left(), r.top() + 1);
  outline.quadTo(r.topLeft(), QPointF(r.left() + 1, r.top()));
  outline.lineTo(r.right() - fold, r.top());
  outline.lineTo(r.right(), r.top() + fold);
  outline.lineTo(r.right(), r.bottom() - 1);
  outline.quadTo(r.bottomRight(), QPointF(r.right() - 1, r.bottom()));
  outline.lineTo(r.left() + 1, r.bottom());
  outline.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - 1));
  outline.closeSubpath();
  p.drawPath(outline);
  QPainterPath corner;
  corner.moveTo(r.right() - fold, r.top());
  corner.lineTo(r.right() - fold, r.top() + fold);
  corner.lineTo(r.right(), r.top() + fold);
  p.drawPath(corner);
}

// The launcher's symbols and the stand-ins for missing pictures.
bool drawMore(QPainter& p, std::string_view symbol, double s, const QColor& colour) {
  const QPointF c(s / 2, s / 2);
  if (symbol == "arrow.left") {
    const QPointF tip(s * 0.12, s / 2);
    p.drawLine(QPointF(s * 0.88, s / 2), tip);
    arrowHead(p, QPointF(s, s / 2), tip, s * 0.4);
  } else if (symbol == "doc.on.clipboard") {
    p.drawRoundedRect(QRectF(s * 0.2, s * 0.16, s * 0.6, s * 0.74), s * 0.08, s * 0.08);
    p.save();
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(s * 0.36, s * 0.08, s * 0.28, s * 0.15), s * 0.05, s * 0.05);
    p.restore();
    for (int i = 0; i < 3; ++i) {
      const double y = s * (0.42 + 0.14 * i);
      p.drawLine(QPointF(s * 0.33, y), QPointF(s * (i == 2 ? 0.52 : 0.67), y));
    }
  } else if (symbol == "doc.text.magnifyingglass") {
    // The page stops short of the glass that sits over its lower-right corner.
    const QPointF glass(s * 0.64, s * 0.64);
    QPainterPath around;
    // The clip is a square reaching well past the icon, minus a disc of radius 0.23 around the
    // glass centre. The page and its lines therefore stop 0.08 short of the lens of radius 0.15,
    // and the clip is intersected with any clip already set.
    around.addRect(QRectF(-s, -s, 3 * s, 3 * s));
    QPainterPath disc;
    disc.addEllipse(glass, s * 0.23, s * 0.23);
    p.save();
    p.setClipPath(around.subtracted(disc), Qt::IntersectClip);
    page(p, QRectF(s * 0.14, s * 0.08, s * 0.56, s * 0.8), s * 0.16);
    for (int i = 0; i < 2; ++i) {
      const double y = s * (0.36 + 0.14 * i);
      p.drawLine(QPointF(s * 0.26, y), QPointF(s * 0.46, y));
    }
    p.restore();
    p.drawEllipse(glass, s * 0.15, s * 0.15);
    p.drawLine(QPointF(s * 0.75, s * 0.75), QPointF(s * 0.9, s * 0.9));
  } else if (symbol == "hourglass") {
    p.drawLine(QPointF(s * 0.26, s * 0.1), QPointF(s * 0.74, s * 0.1));
    p.drawLine(QPointF(s * 0.26, s * 0.9), QPointF(s * 0.74, s * 0.9));
    QPainterPath glass;
    glass.moveTo(s * 0.32, s * 0.1);
    // Each side is two cubic curves meeting at the waist, at 0.46 and 0.54 of the side, halfway
    // down.
    glass.cubicTo(s * 0.32, s * 0.36, s * 0.46, s * 0.42, s * 0.46, s * 0.5);
    glass.cubicTo(s * 0.46, s * 0.58, s * 0.32, s * 0.64, s * 0.32, s * 0.9);
    glass.moveTo(s * 0.68, s * 0.1);
    glass.cubicTo(s * 0.68, s * 0.36, s * 0.54, s * 0.42, s * 0.54, s * 0.5);
    glass.cubicTo(s * 0.54, s * 0.58, s * 0.68, s * 0.64, s * 0.68, s * 0.9);
    p.drawPath(glass);
    QPainterPath sand;
    sand.moveTo(s * 0.5, s * 0.66);
    sand.lineTo(s * 0.62, s * 0.84);
    sand.lineTo(s * 0.38, s * 0.84);
    sand.closeSubpath();
    p.fillPath(sand, colour);
  } else if (symbol == "globe") {
    const double r = s * 0.4;
    p.drawEllipse(c, r, r);
    p.drawEllipse(c, r * 0.42, r);
    p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
    for (double dy : {-0.52, 0.52}) {
      const double y = c.y() + r * dy;
      // Each latitude line spans the circle's chord at its height, shortened by 6%. At dy 0.52 the
      // half chord is 0.854 r and is drawn as 0.803 r, so the round caps stay inside the outline.
      const double half = r * std::sqrt(1 - dy * dy) * 0.94;
      p.drawLine(QPointF(c.x() - half, y), QPointF(c.x() + half, y));
    }
  } else if (symbol == "selection.pin.in.out") {
    // A copy of the current pen keeps its colour and width; Qt measures dash lengths in pen
    // widths.
    QPen dashed = p.pen();
    dashed.setDashPattern({2.0, 1.6});
    dashed.setCapStyle(Qt::FlatCap);
    p.save();
    p.setPen(dashed);
    p.drawRect(QRectF(s * 0.16, s * 0.22, s * 0.68, s * 0.56));
    p.restore();
    p.save();
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    for (QPointF pin : {QPointF(s * 0.16, s * 0.22), QPointF(s * 0.84, s * 0.78)})
      p.drawEllipse(pin, s * 0.08, s * 0.08);
    p.restore();
  } else if (symbol == "display") {
    p.drawRoundedRect(QRectF(s * 0.1, s * 0.16, s * 0.8, s * 0.54), s * 0.06, s * 0.06);
    p.drawLine(QPointF(s * 0.5, s * 0.7), QPointF(s * 0.5, s * 0.84));
    p.drawLine(QPointF(s * 0.32, s * 0.85), QPointF(s * 0.68, s * 0.85));
  } else if (symbol == "timer") {
    const QPointF centre(s / 2, s * 0.56);
    p.drawEllipse(centre, s * 0.35, s * 0.35);
    p.drawLine(QPointF(s * 0.42, s * 0.08), QPointF(s * 0.58, s * 0.08));
    p.drawLine(QPointF(s * 0.5, s * 0.08), QPointF(s * 0.5, s * 0.2));
    p.drawLine(centre, QPointF(s * 0.5, s * 0.36));
    p.drawLine(centre, QPointF(s * 0.64, s * 0.64));
  } else if (symbol == "camera.viewfinder") {
    const double a = s * 0.1, b = s * 0.9, arm = s * 0.2;
    for (QPointF corner : {QPointF(a, a), QPointF(b, a), QPointF(a, b), QPointF(b, b)}) {
      // The arm signs point inward from each corner: for the top-right corner (b, a), dx is -arm
      // and dy is +arm.
      const double dx = corner.x() < c.x() ? arm : -arm, dy = corner.y() < c.y() ? arm : -arm;
      QPainterPath bracket;
      bracket.moveTo(corner.x() + dx, corner.y());
      bracket.lineTo(corner);
      bracket.lineTo(corner.x(), corner.y() + dy);
      p.drawPath(bracket);
    }
    p.drawRoundedRect(QRectF(s * 0.3, s * 0.38, s * 0.4, s * 0.28), s * 0.05, s * 0.05);
    p.drawEllipse(QPointF(s * 0.5, s * 0.52), s * 0.07, s * 0.07);
    p.drawLine(QPointF(s * 0.42, s * 0.38), QPointF(s * 0.45, s * 0.33));
    p.drawLine(QPointF(s * 0.45, s * 0.33), QPointF(s * 0.55, s * 0.33));
    p.drawLine(QPointF(s * 0.55, s * 0.33), QPointF(s * 0.58, s * 0.38));
  } else if (symbol == "app") {
    p.drawRoundedRect(QRectF(s * 0.14, s * 0.14, s * 0.72, s * 0.72), s * 0.18, s * 0.18);
  } else if (symbol == "doc") {
    page(p, QRectF(s * 0.2, s * 0.1, s * 0.6, s * 0.8), s * 0.2);
  } else {
    return false;
  }
  return true;
}

// Draws in a side × side square at the origin; false for an unknown name.
bool draw(QPainter& p, std::string_view symbol, double s, const QColor& colour) {
  const QRectF box(1.5, s * 0.2, s - 3, s * 0.6);
  if (symbol == "arrow.up.left.and.arrow.down.right") {
    // Grow draws two arrows out from near the centre to the top-left and bottom-right corners; the
    // next branch reverses them toward the centre.
    arrow(p, QPointF(s / 2 - 1, s / 2 - 1), QPointF(2.5, 2.5));
    arrow(p, QPointF(s / 2 + 1, s / 2 + 1), QPointF(s - 2.5, s - 2.5));
  } else if (symbol == "arrow.down.right.and.arrow.up.left") {
    arrow(p, QPointF(2.5, 2.5), QPointF(s / 2 - 1.5, s / 2 - 1.5));
    arrow(p, QPointF(s - 2.5, s - 2.5), QPointF(s / 2 + 1.5, s / 2 + 1.5));
  } else if (symbol == "arrow.uturn.backward") {
    QPainterPath path;
    path.moveTo(s - 3, s - 3);
    path.lineTo(s - 3, s * 0.55);
    // A short line joins the current point to the arc's rightmost point, and the arc sweeps 90
    // degrees counterclockwise up to its top at y 0.25s. There the stroke carries on to the left,
    // and the arrow drawn over that end adds the head.
    path.arcTo(QRectF(s * 0.35, s * 0.25, s * 0.6 - 3, s * 0.6), 0, 90);
    path.lineTo(3, s * 0.25);
    p.drawPath(path);
    arrow(p, QPointF(s * 0.4, s * 0.25), QPointF(2.5, s * 0.25));
  } else if (symbol == "gearshape") {
    p.drawEllipse(QPointF(s / 2, s / 2), s * 0.28, s * 0.28);
    p.drawEllipse(QPointF(s / 2, s / 2), s * 0.1, s * 0.1);
    for (int i = 0; i < 8; ++i) {
      // Eight teeth, 45 degrees apart, run from radius 0.3 to 0.43 of the side, just outside the
      // 0.28 ring.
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
    // The first line starts at x 2 and the others at 5, so the bar at x 2 stands beside the two
    // indented lines.
    p.drawLine(QPointF(2, s * 0.45), QPointF(2, s * 0.75));
  } else {
    return drawMore(p, symbol, s, colour);
  }
  return true;
}

// A window outline cut into cells, the target filled.
void area(QPainter& p, const QRectF& r, const windows::CommandPicture& picture, const QColor& c) {
  p.drawRoundedRect(r, 1.5, 1.5);
  // w and h are the size of one cell; only the inner grid lines are drawn, columns - 1 vertical
  // and rows - 1 horizontal.
  const double w = r.width() / picture.columns, h = r.height() / picture.rows;
  for (int i = 1; i < picture.columns; ++i)
    p.drawLine(QPointF(r.left() + i * w, r.top()), QPointF(r.left() + i * w, r.bottom()));
  for (int j = 1; j < picture.rows; ++j)
    p.drawLine(QPointF(r.left(), r.top() + j * h), QPointF(r.right(), r.top() + j * h));
  // The picture gives the target in fractions of the outline: left 0.5 and width 0.5 of a 20-wide
  // outline starting at x 1.5 give x 11.5 to 21.5.
  const QRectF target(r.left() + picture.left * r.width(), r.top() + picture.top * r.height(),
                      picture.width * r.width(), picture.height * r.height());
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  // A target covering the whole outline fills the rounded outline itself; any smaller target is
  // filled 1 inside its own edges.
  if (picture.width >= 1 && picture.height >= 1)
    p.drawRoundedRect(r, 1.5, 1.5);
  else
    p.drawRect(target.adjusted(1, 1, -1, -1));
  p.restore();
}

// Two displays side by side, the target one filled, an arrow under them towards it.
void displays(QPainter& p, double s, bool toLeft, const QColor& c) {
  const double top = s * 0.22, height = s * 0.4, gap = s * 0.1;
  // The two screens share what is left after the 1.5 margins and the gap. At a side of 16 the gap
  // is 1.6 and each screen is 5.7 wide, so the right one runs from 8.8 to 14.5.
  const double width = (s - 3 - gap) / 2;
  const QRectF left(1.5, top, width, height), right(1.5 + width + gap, top, width, height);
  p.drawRoundedRect(left, 1.2, 1.2);
  p.drawRoundedRect(right, 1.2, 1.2);
  p.save();
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawRect((toLeft ? left : right).adjusted(1.5, 1.5, -1.5, -1.5));
  p.restore();
  const double y = s * 0.82;
  // The arrow runs at 0.82 of the side, between 0.3 and 0.7, pointing toward the filled screen.
  const QPointF from(toLeft ? s * 0.7 : s * 0.3, y), to(toLeft ? s * 0.3 : s * 0.7, y);
  arrow(p, from, to);
}

bool drawCommand(QPainter& p, windows::WindowCommand command, double s, const QColor& colour) {
  using Kind = windows::CommandPicture::Kind;
  const windows::CommandPicture picture = windows::commandPicture(command);
  switch (picture.kind) {
    case Kind::area:
      area(p, QRectF(1.5, s * 0.2, s - 3, s * 0.6), picture, colour);
      return true;
    case Kind::previousDisplay:
    case Kind::nextDisplay:
      displays(p, s, picture.kind == Kind::previousDisplay, colour);
      return true;
    case Kind::grow:
    case Kind::shrink:
    case Kind::restore:
      // Only these kinds draw from the command's symbol name; the others draw from the picture's
      // own fields.
      return draw(p, command.symbol(), s, colour);
  }
  return false;
}

void prepare(QPainter& p, const QRectF& area, const QColor& colour, double lineWidth, double& side) {
  // The square's side is the box's shorter edge, and the translation centres the square in the
  // box: a 30×20 box at the origin draws in a 20 square moved 5 to the right.
  side = std::min(area.width(), area.height());
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(area.center().x() - side / 2, area.center().y() - side / 2);
  p.setPen(QPen(colour, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
}

}  // namespace

void paintCommandSymbol(QPainter& p, windows::WindowCommand command, const QRectF& box,
                        const QColor& colour, double lineWidth) {
  p.save();
  double side = 0;
  prepare(p, box, colour, lineWidth, side);
  drawCommand(p, command, side, colour);
  p.restore();
}

QPixmap commandSymbolPixmap(windows::WindowCommand command, int side, const QColor& colour) {
  // The pixmap has twice the pixels and a device pixel ratio of 2, so drawing uses side × side
  // point coordinates. It starts transparent.
  QPixmap pixmap(side * 2, side * 2);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  paintCommandSymbol(p, command, QRectF(0, 0, side, side), colour, 1.3);
  return pixmap;
}

void paintSymbol(QPainter& p, std::string_view symbol, const QRectF& area, const QColor& colour,
                 double lineWidth) {
  p.save();
  double side = 0;
  prepare(p, area, colour, lineWidth, side);
  draw(p, symbol, side, colour);
  p.restore();
}

bool hasSymbol(std::string_view symbol) {
  // The drawing on the 4×4 scratch pixmap is thrown away; only draw's result, whether the name is
  // known, is kept.
  QPixmap scratch(4, 4);
  QPainter p(&scratch);
  return draw(p, symbol, 4, Qt::black);
}

QPixmap symbolPixmap(std::string_view symbol, int side, const QColor& colour) {
  QPixmap pixmap(side * 2, side * 2);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  paintSymbol(p, symbol, QRectF(0, 0, side, side), colour, 1.3);
  return pixmap;
}

}  // namespace orlune::platform::qt
