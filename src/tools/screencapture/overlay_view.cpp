/*
 * Shows the frozen screen in a frameless top window and lets the person drag an area or click a
 * window, reporting the result in picture pixels through finished. The constructor converts window
 * frames to overlay units and keeps the pixel frames in a parallel list, so one index from
 * windowAt serves both. Mouse events go through hover, which stores the pointer, recomputes the
 * window under it and schedules a repaint. showEvent starts the input grabs, retried on a timer,
 * and finish releases them and hides the window.
 */
#include "tools/screencapture/overlay_view.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QWindow>
#include <cmath>

namespace orlune::screencapture {
namespace {

const QColor dimming(0, 0, 0, 110);
const QColor accent(53, 132, 228);
const QColor pillBackground(22, 22, 24, 228);
constexpr int labelGap = 8;
constexpr int pillPaddingX = 10;
constexpr int pillPaddingY = 5;

QString hintFor(CaptureMode mode) {
  return mode == CaptureMode::window
             ? QStringLiteral("Click a window to capture it  \u00b7  Esc to cancel")
             : QStringLiteral("Drag to capture an area  \u00b7  Esc to cancel");
}

}  // namespace

OverlayView::OverlayView(QImage frozen, CaptureMode mode, std::vector<ShownWindow> windows)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::BypassWindowManagerHint),
      frozen_(std::move(frozen)),
      mode_(mode) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  // Tracking delivers moves with no button held, which keeps the hovered window and the hint
  // current.
  setMouseTracking(true);
  setCursor(mode == CaptureMode::window ? Qt::ArrowCursor : Qt::CrossCursor);
  setWindowTitle(QStringLiteral("orlune screenshot"));
  if (auto* screen = QGuiApplication::primaryScreen()) ratio_ = screen->devicePixelRatio();
  // With this ratio, drawImage at the origin fills the logical size: a picture 3840 pixels wide at
  // ratio 2 spans 1920 units.
  frozen_.setDevicePixelRatio(ratio_);
  // Root pixels to overlay coordinates.
  for (auto& w : windows) {
    windowPixels_.push_back(w.frame);
    // Position floors and size ceils so the logical frame covers the pixel one: x 301, width 201
    // at ratio 2 gives x 150, width 101.
    QRect logical(QPoint(static_cast<int>(std::floor(w.frame.x() / ratio_)),
                         static_cast<int>(std::floor(w.frame.y() / ratio_))),
                  QSize(static_cast<int>(std::ceil(w.frame.width() / ratio_)),
                        static_cast<int>(std::ceil(w.frame.height() / ratio_))));
    w.frame = logical;
    windows_.push_back(std::move(w));
  }
  setGeometry(QRect(QPoint(0, 0), frozen_.deviceIndependentSize().toSize()));
  // 15 ms between tries; with the 130-try limit in takeInput that is about two seconds.
  grabRetry_.setInterval(15);
  connect(&grabRetry_, &QTimer::timeout, this, [this] { takeInput(); });
}

void OverlayView::pose(QPoint pointer, std::optional<QPoint> anchor) {
  anchor_ = anchor;
  hover(pointer);
}

void OverlayView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  hover(mapFromGlobal(QCursor::pos()));
  activateWindow();
  grabTries_ = 0;
  takeInput();
}

void OverlayView::takeInput() {
  // The server grants a grab only once the window shows; asked again for a while.
  QWindow* window = windowHandle();
  bool keyboard = window && window->setKeyboardGrabEnabled(true);
  bool pointer = window && window->setMouseGrabEnabled(true);
  // Stops once both grabs hold or after 130 tries; a partial success asks for both again on the
  // next tick.
  if ((keyboard && pointer) || ++grabTries_ > 130) {
    grabRetry_.stop();
  } else if (!grabRetry_.isActive()) {
    grabRetry_.start();
  }
}

QRect OverlayView::highlight() const {
  // The window frame is clipped to the overlay; area mode has nothing until a press sets anchor_.
  if (mode_ == CaptureMode::window)
    return hovered_ ? windows_[*hovered_].frame.intersected(rect()) : QRect();
  return anchor_ ? selectionRect(*anchor_, pointer_, rect()) : QRect();
}

QSize OverlayView::pillSize(const QString& text, bool strong) const {
  QFont f = font();
  // The bold flag must match the one drawPill gets, or the text may not fit the measured box.
  f.setBold(strong);
  QFontMetrics metrics(f);
  return QSize(metrics.horizontalAdvance(text) + 2 * pillPaddingX,
               metrics.height() + 2 * pillPaddingY);
}

void OverlayView::drawPill(QPainter& painter, const QRect& box, const QString& text,
                           bool strong) const {
  QFont f = font();
  f.setBold(strong);
  painter.setFont(f);
  painter.setPen(Qt::NoPen);
  painter.setBrush(pillBackground);
  const qreal radius = box.height() / 2.0;
  painter.drawRoundedRect(QRectF(box), radius, radius);
  painter.setPen(QColor(255, 255, 255, 235));
  painter.drawText(box, Qt::AlignCenter, text);
}

void OverlayView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), frozen_);
  const QRect lit = highlight();
  QRegion dimmed(rect());
  if (!lit.isEmpty()) dimmed -= QRegion(lit);
  painter.setClipRegion(dimmed);
  painter.fillRect(rect(), dimming);
  painter.setClipping(false);
  // The first frame returns here; the zero-time single shot asks for a second frame, which draws
  // the labels.
  if (!labelsShown_) {
    labelsShown_ = true;
    QTimer::singleShot(0, this, [this] { update(); });
    return;
  }
  painter.setRenderHint(QPainter::Antialiasing);

  if (!lit.isEmpty()) {
    if (mode_ == CaptureMode::window) {
      // A band inside the frame's edge, so the whole frame stays in view.
      QPen pen(accent, 4);
      pen.setJoinStyle(Qt::MiterJoin);
      painter.setPen(pen);
      painter.setBrush(Qt::NoBrush);
      // A 4-wide pen centred on a rect inset by 2 puts the whole band inside lit.
      painter.drawRect(QRectF(lit).adjusted(2, 2, -2, -2));
    } else {
      // White on a dark hairline: seen on light and dark screens alike.
      painter.setRenderHint(QPainter::Antialiasing, false);
      painter.setBrush(Qt::NoBrush);
      painter.setPen(QPen(QColor(0, 0, 0, 120), 1));
      // Antialiasing is off for crisp 1-pixel lines; the dark line sits one pixel further up and
      // left than the white one.
      painter.drawRect(lit.adjusted(-1, -1, 0, 0));
      painter.setPen(QPen(Qt::white, 1));
      painter.drawRect(lit.adjusted(0, 0, -1, -1));
      painter.setRenderHint(QPainter::Antialiasing);
    }
    QSize size = lit.size();
    // Labels show picture pixels: the window's own pixel size, or the area through the same
    // toPixels conversion finish uses.
    if (mode_ == CaptureMode::window && hovered_) size = windowPixels_[*hovered_].size();
    else size = toPixels(lit, ratio_).size();
    QString label = sizeLabel(size);
    if (mode_ == CaptureMode::window && hovered_ && !windows_[*hovered_].title.empty())
      label = QString::fromStdString(windows_[*hovered_].title) + QStringLiteral("  \u2014  ") + label;
    const QSize pill = pillSize(label, true);
    drawPill(painter, labelRect(lit, pill, rect(), labelGap), label, true);
  }
  // anchor_ is never set in window mode, so there the hint stays up.
  if (!anchor_) {
    // Where to start, at the top of the screen the pointer is on.
    QRect area = rect();
    if (auto* screen = QGuiApplication::screenAt(mapToGlobal(pointer_))) area = screen->geometry();
    const QString hint = hintFor(mode_);
    const QSize pill = pillSize(hint, false);
    QRect box(QPoint(area.center().x() - pill.width() / 2, area.top() + 28), pill);
    // The hint is skipped when it comes within 8 units of the highlight.
    if (!lit.intersects(box.adjusted(-8, -8, 8, 8))) drawPill(painter, box, hint, false);
  }
}

void OverlayView::hover(QPoint point) {
  pointer_ = point;
  if (mode_ == CaptureMode::window) hovered_ = windowAt(windows_, point);
  update();
}

void OverlayView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) return finish(std::nullopt);
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  hover(at);
  if (mode_ == CaptureMode::window) {
    pressed_ = hovered_;
  } else {
    anchor_ = at;
  }
  update();
}

void OverlayView::mouseMoveEvent(QMouseEvent* event) {
  hover(event->position().toPoint());
}

void OverlayView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  hover(event->position().toPoint());
  // A window finishes only when press and release find the same window; a press on bare screen
  // leaves pressed_ empty, and that never matches.
  if (mode_ == CaptureMode::window) {
    // A click: pressed and released on the same window.
    if (pressed_ && pressed_ == hovered_)
      return finish(windowPixels_[*hovered_].intersected(frozen_.rect()));
    // Released elsewhere: forget the press so the next one starts afresh.
    pressed_.reset();
    return;
  }
  // A release without a press on the overlay has no anchor and is ignored.
  if (!anchor_) return;
  const QRect chosen = selectionRect(*anchor_, pointer_, rect());
  if (chosen.isEmpty()) {
    // A click without a drag: nothing yet, the person may drag again.
    anchor_.reset();
    update();
    return;
  }
  finish(toPixels(chosen, ratio_).intersected(frozen_.rect()));
}

void OverlayView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) return finish(std::nullopt);
  QWidget::keyPressEvent(event);
}

void OverlayView::finish(std::optional<QRect> pixels) {
  // done_ makes later calls no-ops, so Esc after a release cannot report twice.
  if (std::exchange(done_, true)) return;
  grabRetry_.stop();
  if (QWindow* window = windowHandle()) {
    window->setKeyboardGrabEnabled(false);
    window->setMouseGrabEnabled(false);
  }
  hide();
  if (finished) finished(pixels);
}

}  // namespace orlune::screencapture
