#pragma once
// Global screen points (origin bottom-left of the primary display, y up) to Qt's
// global coordinates (origin top-left of the primary display, y down) and back.

#include <QPointF>
#include <QRectF>

#include "platform/geometry.h"

namespace orlune::platform::qt {

// The primary display's height, 0 without a display.
double primaryHeight();

QRectF toQt(const Rect& r);
Rect fromQt(const QRectF& r);
QPointF toQt(Point p);
Point fromQt(QPointF p);

}  // namespace orlune::platform::qt
