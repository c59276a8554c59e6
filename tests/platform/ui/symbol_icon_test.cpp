#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <string>

#include "platform/ui/symbol_icon.h"
#include "windows/window_target.h"

namespace orlune::platform::qt {
namespace {

using windows::WindowCommand;

constexpr int side = 200;

// The command's symbol in black on transparent, `points` square at `scale` pixels a point.
QImage drawn(WindowCommand command, int points = side, int scale = 1) {
  QImage image(points * scale, points * scale, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.scale(scale, scale);
  paintCommandSymbol(p, command, QRectF(0, 0, points, points), Qt::black, 1.5);
  p.end();
  return image;
}

bool inked(const QImage& image, QPointF at) {
  return qAlpha(image.pixel(at.toPoint())) > 128;
}

// The window outline the split symbols cut up, as the symbol lays it out.
const QRectF outline(1.5, side * 0.2, side - 3, side * 0.6);

// The target of a command that depends on the display alone, as fractions of the
// display from its top-left corner.
QRectF targetFraction(WindowCommand command) {
  const Rect visible{0, 0, 1200, 900};
  const auto target = windows::targetRect(command, Rect{100, 100, 300, 200}, visible, nullptr);
  EXPECT_TRUE(target.has_value());
  if (!target) return {};
  return QRectF(target->minX() / visible.width(),
                1 - (target->minY() + target->height()) / visible.height(),
                target->width() / visible.width(), target->height() / visible.height());
}

TEST(CommandSymbols, AHalfQuarterOrThirdFillsWhereItsCommandPutsTheWindow) {
  using C = WindowCommand::Case;
  for (C c : {C::leftHalf, C::rightHalf, C::topHalf, C::bottomHalf, C::topLeftQuarter,
              C::topRightQuarter, C::bottomLeftQuarter, C::bottomRightQuarter, C::firstThird,
              C::centerThird, C::lastThird, C::firstTwoThirds, C::lastTwoThirds, C::topThird,
              C::bottomThird}) {
    const WindowCommand command(c);
    SCOPED_TRACE(std::string(command.rawValue()));
    const QImage image = drawn(command);
    const QRectF target = targetFraction(command);
    // Points of a 12 × 12 lattice over the outline, none on a dividing line.
    int filled = 0, expected = 0;
    for (int i = 0; i < 12; ++i)
      for (int j = 0; j < 12; ++j) {
        const QPointF unit((i + 0.5) / 12, (j + 0.5) / 12);
        const bool inside = target.contains(unit);
        const QPointF at(outline.left() + unit.x() * outline.width(),
                         outline.top() + unit.y() * outline.height());
        EXPECT_EQ(inked(image, at), inside) << "at " << unit.x() << ", " << unit.y();
        filled += inked(image, at);
        expected += inside;
      }
    EXPECT_EQ(filled, expected);
  }
}

// The filled part of a whole-window symbol: the pixels well inside the outline's stroke.
QRect filledBounds(const QImage& image) {
  QRect bounds;
  const QRect inner = outline.adjusted(4, 4, -4, -4).toRect();
  for (int y = inner.top(); y <= inner.bottom(); ++y)
    for (int x = inner.left(); x <= inner.right(); ++x)
      if (qAlpha(image.pixel(x, y)) > 128) bounds |= QRect(x, y, 1, 1);
  return bounds;
}

TEST(CommandSymbols, WholeWindowSymbolsAreCentredAndShrinkFromMaximizeToCenter) {
  using C = WindowCommand::Case;
  const C largestFirst[] = {C::maximize, C::almostMaximize, C::reasonableSize, C::center};
  QRect previous;
  for (C c : largestFirst) {
    const WindowCommand command(c);
    SCOPED_TRACE(std::string(command.rawValue()));
    const QRect filled = filledBounds(drawn(command));
    ASSERT_FALSE(filled.isEmpty());
    EXPECT_NEAR(QRectF(filled).center().x(), outline.center().x(), 1.5);
    EXPECT_NEAR(QRectF(filled).center().y(), outline.center().y(), 1.5);
    if (!previous.isNull()) {
      EXPECT_TRUE(previous.contains(filled));
      EXPECT_LT(filled.width() * filled.height(), previous.width() * previous.height() * 0.8);
    }
    previous = filled;
  }
}

TEST(CommandSymbols, EveryCommandLooksDifferentFromEveryOther) {
  // As a launcher row shows them: 20 points at two pixels a point.
  const int pixels = 40;
  std::vector<QImage> images;
  for (WindowCommand command : WindowCommand::allCases()) images.push_back(drawn(command, 20, 2));
  for (std::size_t a = 0; a < images.size(); ++a)
    for (std::size_t b = a + 1; b < images.size(); ++b) {
      int differing = 0;
      for (int y = 0; y < pixels; ++y)
        for (int x = 0; x < pixels; ++x)
          differing += std::abs(qAlpha(images[a].pixel(x, y)) - qAlpha(images[b].pixel(x, y))) > 128;
      // At least a twentieth of the square.
      EXPECT_GT(differing, pixels * pixels / 20)
          << WindowCommand::allCases()[a].rawValue() << " and "
          << WindowCommand::allCases()[b].rawValue();
    }
}

TEST(CommandSymbols, TheDisplayMovesFillTheDisplayTheWindowGoesTo) {
  const QImage previous = drawn(WindowCommand::Case::previousDisplay);
  const QImage next = drawn(WindowCommand::Case::nextDisplay);
  const QPointF left(side * 0.25, side * 0.42), right(side * 0.75, side * 0.42);
  EXPECT_TRUE(inked(previous, left));
  EXPECT_FALSE(inked(previous, right));
  EXPECT_TRUE(inked(next, right));
  EXPECT_FALSE(inked(next, left));
}

}  // namespace
}  // namespace orlune::platform::qt
