/*
 * Flips the y axis between the two global systems as y' = H − y, where H is the primary display's
 * height, so both share the primary display's top and bottom edges.
 */
#include "platform/ui/qt_geometry.h"

#include <QGuiApplication>
#include <QScreen>

namespace orlune::platform::qt {

double primaryHeight() {
  const QScreen* primary = QGuiApplication::primaryScreen();
  return primary ? primary->geometry().height() : 0;
}

QRectF toQt(const Rect& r) {
  // Qt's top edge is the rect's maxY flipped: with H 1080, minY 100 and height 200, y is 1080 −
  // 300 = 780.
  return QRectF(r.minX(), primaryHeight() - r.maxY(), r.width(), r.height());
}

Rect fromQt(const QRectF& r) {
  return Rect{r.x(), primaryHeight() - r.y() - r.height(), r.width(), r.height()};
}

QPointF toQt(Point p) {
  return QPointF(p.x, primaryHeight() - p.y);
}
Point fromQt(QPointF p) {
  return Point{p.x(), primaryHeight() - p.y()};
}

}  // namespace orlune::platform::qt
