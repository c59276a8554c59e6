#pragma once
// The full-screen overlay of an interactive capture: the screen frozen as it was, dimmed
// but for the area being dragged (its size beside it) or the window under the pointer.
// It takes the keyboard and the pointer while it shows.

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "tools/screencapture/capture_request.h"
#include "tools/screencapture/overlay_layout.h"

namespace orlune::screencapture {

class OverlayView final : public QWidget {
 public:
  // The frozen picture covers the whole overlay; windows are in its pixels.
  OverlayView(QImage frozen, CaptureMode mode, std::vector<ShownWindow> windows);

  // The chosen rectangle in the picture's pixels, or none when cancelled. Once.
  std::function<void(std::optional<QRect>)> finished;

  // For pictures of the overlay: as if the pointer were at the point, with the button
  // held since the anchor when one is given.
  void pose(QPoint pointer, std::optional<QPoint> anchor);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void finish(std::optional<QRect> pixels);
  void hover(QPoint point);
  void takeInput();
  QRect highlight() const;  // overlay coordinates; empty when none
  void drawPill(class QPainter& painter, const QRect& box, const QString& text, bool strong) const;
  QSize pillSize(const QString& text, bool strong) const;

  QImage frozen_;
  // The first frame shows the dimmed screen alone, at once; the labels, which load the
  // fonts, follow in the next.
  bool labelsShown_ = false;
  CaptureMode mode_;
  double ratio_ = 1;
  std::vector<ShownWindow> windows_;  // frames in overlay coordinates
  std::vector<QRect> windowPixels_;
  std::optional<QPoint> anchor_;
  QPoint pointer_;
  std::optional<std::size_t> hovered_;
  std::optional<std::size_t> pressed_;
  bool done_ = false;
  QTimer grabRetry_;
  int grabTries_ = 0;
};

}  // namespace orlune::screencapture
