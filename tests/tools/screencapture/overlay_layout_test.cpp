/*
 * Checks the pure geometry behind the capture overlay and the text sent after a save: the
 * rectangle dragged between two points, where the size label goes, which listed window lies under
 * the pointer, and scaling from screen points to picture pixels. Every layout case uses the fixed
 * 1280×800 screen below, so each expected clamp follows from its edges.
 */
#include "tools/screencapture/overlay_layout.h"

#include <gtest/gtest.h>

#include "tools/screencapture/presenting.h"

namespace orlune::screencapture {
namespace {

const QRect screen(0, 0, 1280, 800);

// The corners may come in any order, and points off screen are clamped. For example, (1200, 700)
// dragged to (1500, 900) stops at 1280 and 800, giving width 80 and height 100. Equal points give
// an empty rectangle at that point.
TEST(OverlayLayout, TheDraggedAreaSpansBothCornersEitherWayInsideTheScreen) {
  struct Case {
    QPoint anchor, current;
    QRect expected;
  } cases[] = {
      {{100, 100}, {300, 200}, QRect(100, 100, 200, 100)},
      {{300, 200}, {100, 100}, QRect(100, 100, 200, 100)},
      {{300, 100}, {100, 200}, QRect(100, 100, 200, 100)},
      {{1200, 700}, {1500, 900}, QRect(1200, 700, 80, 100)},
      {{10, 10}, {-50, 40}, QRect(0, 10, 10, 30)},
      {{10, 10}, {10, 10}, QRect(10, 10, 0, 0)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(selectionRect(c.anchor, c.current, screen), c.expected) << c.current.x();
}

TEST(OverlayLayout, TheSizeLabelSitsUnderAboveOrInsideAndStaysOnScreen) {
  const QSize label(90, 24);
  struct Case {
    QRect target;
    QPoint expected;
  } cases[] = {
      // Under, its right edge on the area's.
      {QRect(100, 100, 200, 100), {210, 208}},
      // No room under: above.
      {QRect(100, 700, 200, 95), {210, 668}},
      // Neither: inside the bottom-right corner.
      {QRect(100, 10, 200, 785), {202, 763}},
      // Narrower than the label at the left edge: pushed on screen.
      {QRect(0, 100, 30, 30), {0, 138}},
  };
  // With margin 8 and a 90×24 label, the cases trace as follows. Area (100,100,200,100): x =
  // 300−90 = 210 and y = 200+8 = 208. Bottom 795: 795+8+24 exceeds 800, so the label goes above at
  // 700−8−24 = 668. Tall area: inside at 300−8−90 = 202 and 795−8−24 = 763. Narrow area: x = 30−90
  // = −60, which is clamped to 0.
  for (const auto& c : cases)
    EXPECT_EQ(labelRect(c.target, label, screen, 8), QRect(c.expected, label)) << c.target.y();
  EXPECT_EQ(sizeLabel(QSize(200, 100)), QString::fromUtf8("200 \u00d7 100"));
}

// windowAt returns the index of the first rectangle containing the point in a front-to-back list,
// so the front window wins where the two overlap. An empty list or an uncovered point gives
// nullopt.
TEST(OverlayLayout, TheFrontMostWindowUnderThePointerIsChosen) {
  const std::vector<ShownWindow> frontToBack = {
      {3, QRect(200, 200, 100, 100), "front"},
      {2, QRect(0, 0, 400, 400), "behind"},
  };
  EXPECT_EQ(windowAt(frontToBack, {250, 250}), 0u);
  EXPECT_EQ(windowAt(frontToBack, {299, 299}), 0u);
  EXPECT_EQ(windowAt(frontToBack, {300, 300}), 1u) << "the right and bottom edges are outside";
  EXPECT_EQ(windowAt(frontToBack, {10, 10}), 1u);
  EXPECT_EQ(windowAt(frontToBack, {500, 10}), std::nullopt);
  EXPECT_EQ(windowAt({}, {10, 10}), std::nullopt);
}

TEST(OverlayLayout, AreasScaleToThePicturesPixels) {
  EXPECT_EQ(toPixels(QRect(100, 100, 200, 100), 1), QRect(100, 100, 200, 100));
  EXPECT_EQ(toPixels(QRect(100, 100, 200, 100), 2), QRect(200, 200, 400, 200));
  // At scale 1.5, the edges 1 and 4 become 1.5 and 6. The expected rectangle (2,2,4,4) spans 2 to
  // 6, so the fractional near edge ends up at 2 while the far edge stays at 6.
  EXPECT_EQ(toPixels(QRect(1, 1, 3, 3), 1.5), QRect(2, 2, 4, 4));
}

TEST(CaptureNotification, NamesTheSavedFileWithItsMarkupEscaped) {
  // The body splits the path into a file name and a folder, and the name's <, & and > come out as
  // entities.
  auto text = savedNotification("/home/u/Pictures/Screenshots/Screenshot from <a&b>.png");
  EXPECT_EQ(text.summary, "Screenshot saved");
  EXPECT_EQ(text.body,
            "Screenshot from &lt;a&amp;b&gt;.png in /home/u/Pictures/Screenshots, and copied to "
            "the clipboard.");
}

}  // namespace
}  // namespace orlune::screencapture
