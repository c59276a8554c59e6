#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "platform/ui/qt_geometry.h"
#include "platform/ui/qt_screens.h"
#include "platform/ui/qt_status_item.h"
#include "platform/ui/qt_windows.h"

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

TEST(QtWindows, MinimiseRestoreAndACloseTheOwnerMayRefuse) {
  QtWindowServer server;
  WindowStyle style;
  style.titled = style.closable = style.miniaturizable = style.resizable = true;
  auto window = server.makeWindow("snippets", style);
  EXPECT_EQ(server.appWindows(), (std::vector<Window*>{window.get()}));
  window->makeKeyAndOrderFront();
  window->miniaturize();
  EXPECT_TRUE(window->isMiniaturized());
  EXPECT_FALSE(window->isVisible());
  window->makeKeyAndOrderFront();  // ordering it front restores it
  EXPECT_FALSE(window->isMiniaturized());
  EXPECT_TRUE(window->isVisible());

  bool allow = false;
  int asked = 0;
  window->setShouldClose([&] {
    ++asked;
    return allow;
  });
  window->performClose();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(window->isVisible()) << "the owner kept it open";
  allow = true;
  window->performClose();
  EXPECT_FALSE(window->isVisible());

  // Closed while minimised, it comes back a normal window.
  window->orderFrontRegardless();
  window->miniaturize();
  window->close();
  EXPECT_FALSE(window->isVisible() || window->isMiniaturized());
  window->orderFrontRegardless();
  EXPECT_TRUE(window->isVisible());
  window.reset();
  EXPECT_TRUE(server.appWindows().empty());
}

}  // namespace
}  // namespace orlune::platform::qt
