#include "settings/ui/toggle_switch.h"

#include <QPainter>

namespace orlune::settings::ui {
namespace {
// Room round the track for the focus ring.
constexpr int trackWidth = 32, trackHeight = 18, knobInset = 2, ringRoom = 3;
}

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  // Tab reaches it and Space flips it; a click leaves the focus where it was.
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ToggleSwitch::sizeHint() const { return {trackWidth + 2 * ringRoom, trackHeight + 2 * ringRoom}; }

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track((width() - trackWidth) / 2.0 + 0.5, (height() - trackHeight) / 2.0 + 0.5,
                     trackWidth - 1, trackHeight - 1);
  QColor on = palette().color(QPalette::Highlight);
  QColor off = palette().color(QPalette::Mid);
  QColor fill = isChecked() ? on : off;
  if (!isEnabled()) fill.setAlphaF(0.4f);
  if (hasFocus()) {
    // The keyboard's place: a ring in the accent colour, apart from the track.
    const QRectF ring = track.adjusted(-2.5, -2.5, 2.5, 2.5);
    QColor ringColour = on;
    ringColour.setAlphaF(0.8f);
    p.setPen(QPen(ringColour, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  const double knob = trackHeight - 2 * knobInset;
  const double x = isChecked() ? track.right() - knobInset - knob + 0.5 : track.left() + knobInset - 0.5;
  QColor knobColour = Qt::white;
  if (!isEnabled()) knobColour.setAlphaF(0.7f);
  p.setBrush(knobColour);
  p.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
  p.drawEllipse(QRectF(x, track.top() + knobInset - 0.5, knob, knob));
}

}  // namespace orlune::settings::ui
