#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "platform/ui/qt_geometry.h"
#include "platform/ui/qt_screens.h"
#include "platform/ui/qt_status_item.h"

namespace orlune::platform::qt {
namespace {

TEST(QtGeometry, FlipsAtThePrimaryDisplaysTopEdge) {
  const double h = primaryHeight();
  ASSERT_GT(h, 0);
  // A panel 100 high whose bottom is 20 above the primary display's bottom edge.
  QRectF q = toQt(Rect{30, 20, 200, 100});
  EXPECT_EQ(q, QRectF(30, h - 120, 200, 100));
  EXPECT_EQ(fromQt(q), (Rect{30, 20, 200, 100}));
  EXPECT_EQ(fromQt(toQt(Point{5, 7})), (Point{5, 7}));
  auto main = QtScreens().mainScreen();
  ASSERT_TRUE(main);
  EXPECT_EQ(main->frame.origin, (Point{0, 0}));
}

TEST(QtStatusMenu, KeyEquivalentsBecomeKeySequences) {
  EXPECT_EQ(keySequence(u",", 0x100000), QKeySequence(Qt::CTRL | Qt::Key_Comma));
  EXPECT_EQ(keySequence(u"c", 0x100000 | 0x20000), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  EXPECT_EQ(keySequence(u" ", 0x80000), QKeySequence(Qt::ALT | Qt::Key_Space));
  EXPECT_EQ(keySequence(std::u16string(1, 0xF708), 0x40000 | 0x80000),
            QKeySequence(Qt::META | Qt::ALT | Qt::Key_F5));
  EXPECT_TRUE(keySequence(u"", 0x80000).isEmpty());
}

}  // namespace
}  // namespace orlune::platform::qt
