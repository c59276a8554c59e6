/*
 * Runs the Qt side of the desktop layer against a live QApplication. It covers how rectangles flip
 * between the program's coordinates and Qt's top-down ones, and how menu key equivalents are
 * written and obeyed while a status menu is open. It also covers minimising and closing windows,
 * Ctrl+W, which panels bypass the window manager, rounded-window masks without compositing, and
 * local key monitors that see events at the window before the focused widget. Most tests build a
 * QtWindowServer and reach the Qt widget behind a window through QtWindow::host(). The menu test
 * uses the simulated desktop fixture so that queued menu actions run only when runUntilIdle drains
 * them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "platform/ui/qt_event_monitors.h"
#include "platform/ui/qt_geometry.h"
#include "platform/ui/qt_screens.h"
#include "platform/ui/qt_status_item.h"
#include "platform/ui/qt_windows.h"
#include "support/sim_fixture.h"

namespace orlune::platform::qt {
namespace {

TEST(QtGeometry, FlipsAtThePrimaryDisplaysTopEdge) {
  const double h = primaryHeight();
  ASSERT_GT(h, 0);
  // A panel 100 high whose bottom is 20 above the primary display's bottom edge.
  QRectF q = toQt(Rect{30, 20, 200, 100});
  // Qt's top is the display height less the rectangle's top edge: with y 20 and height 100 the top
  // edge is at 120, so Qt's y is h − 120 while x and size are unchanged.
  EXPECT_EQ(q, QRectF(30, h - 120, 200, 100));
  // fromQt undoes toQt exactly, for rectangles and for points alike.
  EXPECT_EQ(fromQt(q), (Rect{30, 20, 200, 100}));
  EXPECT_EQ(fromQt(toQt(Point{5, 7})), (Point{5, 7}));
  auto main = QtScreens().mainScreen();
  ASSERT_TRUE(main);
  // The main screen reports its frame at the origin of the program's coordinates.
  EXPECT_EQ(main->frame.origin, (Point{0, 0}));
}

TEST(QtStatusMenu, KeyEquivalentsAreWrittenAsTheKeysOfThisDesktop) {
  struct Case {
    std::u16string key;
    std::uint64_t mask;
    const char* text;
  };
  // As the cases pair them, 0x100000 is written Super, 0x20000 Shift, 0x40000 Ctrl and 0x80000
  // Alt, and the parts come in the order Ctrl, Alt, Shift, Super. A letter key is written upper
  // case, a space as Space, and an empty key gives empty text even with a modifier set.
  const Case cases[] = {
      {u",", 0x100000, "Super+,"},
      {u"c", 0x100000 | 0x20000, "Shift+Super+C"},
      {u" ", 0x40000 | 0x20000, "Ctrl+Shift+Space"},
      {u" ", 0x80000, "Alt+Space"},
      {std::u16string(1, 0xF708), 0x40000 | 0x80000, "Ctrl+Alt+F5"},
      {std::u16string(1, 0xF702), 0x40000 | 0x80000 | 0x20000 | 0x100000, "Ctrl+Alt+Shift+Super+Left"},
      {u"", 0x80000, ""},
  };
  for (const auto& c : cases) {
    // Each failure is labelled with its expected text, so the failing case can be told apart.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(keyEquivalentText(c.key, c.mask), c.text);
  }
  MenuItem item("Settings", nullptr, u",");
  // An action's text is the title, a tab, then the chord; with no key equivalent the title stands
  // alone.
  EXPECT_EQ(actionText(item), "Settings\tSuper+,");
  MenuItem plain("Open Launcher", nullptr, u"");
  EXPECT_EQ(actionText(plain), "Open Launcher");
}

// The open menu holds the keyboard: an item's chord closes it and runs the item, once;
// the same key with Ctrl, as Qt would have taken Command, runs nothing.
class QtStatusMenuTest : public testing::SimDesktopTest {};

TEST_F(QtStatusMenuTest, AnItemsChordRunsItWhileTheMenuIsOpen) {
  QtStatusItem item;
  auto menu = std::make_shared<Menu>();
  int caffeinated = 0, quit = 0;
  auto caffeinate = std::make_shared<MenuItem>("Caffeinate", [&] { ++caffeinated; }, u"c");
  // Shift and Super together, which the menu is expected to show as Shift+Super+C.
  caffeinate->setKeyEquivalentModifierMask(0x100000 | 0x20000);
  menu->addItem(caffeinate);
  menu->addItem(std::make_shared<MenuItem>("Quit orlune", [&] { ++quit; }, u"q"));
  item.setMenu(menu);
  QMenu& shown = item.qmenu();
  ASSERT_EQ(shown.actions().size(), 2);
  EXPECT_EQ(shown.actions()[0]->text(), "Caffeinate\tShift+Super+C");

  shown.popup(QPoint(10, 10));
  QApplication::processEvents();
  ASSERT_TRUE(shown.isVisible());
  // Ctrl+Shift+C is not this item's chord here: it neither runs the item nor closes the menu.
  QTest::keyClick(&shown, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(caffeinated, 0);
  EXPECT_TRUE(shown.isVisible());
  // Meta carries Super, so this is the item's chord and the menu closes at once.
  QTest::keyClick(&shown, Qt::Key_C, Qt::MetaModifier | Qt::ShiftModifier);
  EXPECT_FALSE(shown.isVisible());
  EXPECT_EQ(caffeinated, 0) << "run once the menu has closed";
  // The action was queued on the dispatcher, so it runs only when the test drains it, after the
  // menu has gone.
  desktop.dispatch.runUntilIdle();
  EXPECT_EQ(caffeinated, 1);

  shown.popup(QPoint(10, 10));
  QApplication::processEvents();
  // A bare modifier press leaves the menu open.
  QTest::keyClick(&shown, Qt::Key_Alt);  // the first key of an Alt chord
  EXPECT_TRUE(shown.isVisible());
  // Quit's item sets no modifier mask, yet Meta+Q runs it.
  QTest::keyClick(&shown, Qt::Key_Q, Qt::MetaModifier);
  desktop.dispatch.runUntilIdle();
  EXPECT_EQ(quit, 1);
  // Caffeinate has still run only once across both openings of the menu.
  EXPECT_EQ(caffeinated, 1);
}

TEST(QtWindows, MinimiseRestoreAndACloseTheOwnerMayRefuse) {
  QtWindowServer server;
  WindowStyle style;
  style.titled = style.closable = style.miniaturizable = style.resizable = true;
  auto window = server.makeWindow("snippets", style);
  // A new window is listed among the server's app windows as soon as it is made.
  EXPECT_EQ(server.appWindows(), (std::vector<Window*>{window.get()}));
  window->makeKeyAndOrderFront();
  // Minimising also hides the window.
  window->miniaturize();
  EXPECT_TRUE(window->isMiniaturized());
  EXPECT_FALSE(window->isVisible());
  window->makeKeyAndOrderFront();  // ordering it front restores it
  EXPECT_FALSE(window->isMiniaturized());
  EXPECT_TRUE(window->isVisible());

  bool allow = false;
  int asked = 0;
  // The close query is asked on every performClose; while it returns false the window stays open.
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
  // Closing a minimised window clears both states, so the next orderFrontRegardless shows it
  // normally.
  EXPECT_FALSE(window->isVisible() || window->isMiniaturized());
  window->orderFrontRegardless();
  EXPECT_TRUE(window->isVisible());
  // Releasing the test's handle takes the window out of the server's list.
  window.reset();
  EXPECT_TRUE(server.appWindows().empty());
}

// Ctrl+W closes a window that has a close button, through the owner's close query, from
// a field that has the focus; a panel keeps the chord for its content.
TEST(QtWindows, CtrlWClosesAWindowWithACloseButton) {
  QtWindowServer server;
  WindowStyle titled;
  titled.titled = titled.closable = titled.miniaturizable = true;
  WindowStyle panel;
  panel.panel = panel.nonActivating = panel.canBecomeKey = true;
  {
    auto window = server.makeWindow("settings", titled);
    auto* field = new QLineEdit;
    window->setContentView(field);
    int asked = 0;
    // The query counts its calls and allows every close.
    window->setShouldClose([&] { return ++asked > 0; });
    window->makeKeyAndOrderFront();
    auto* host = static_cast<QtWindow&>(*window).host();
    // The chords are sent only after the host window has become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(host));
    field->setFocus();
    // Ctrl+Shift+W is a different chord and leaves the window open.
    QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(window->isVisible()) << "another chord";
    // Plain Ctrl+W goes through the close query exactly once and then hides the window.
    QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(window->isVisible());
    window->setContentView(nullptr);
    delete field;
  }
  // The panel style sets no close button, so Ctrl+W sent to its host leaves it visible.
  auto launcher = server.makeWindow("launcher", panel);
  launcher->makeKeyAndOrderFront();
  auto* host = static_cast<QtWindow&>(*launcher).host();
  QApplication::processEvents();
  QTest::keyClick(host, Qt::Key_W, Qt::ControlModifier);
  EXPECT_TRUE(launcher->isVisible());
}

TEST(QtWindows, TheDelegateHearsMoves) {
  QtWindowServer server;
  WindowStyle style;
  style.panel = style.nonActivating = style.canBecomeKey = true;
  auto window = server.makeWindow("launcher", style);
  int moves = 0;
  // The delegate's first callback counts moves; the second is left empty.
  window->setDelegate({[&] { ++moves; }, nullptr});
  window->setFrame(Rect{100, 100, 640, 60}, true);
  window->orderFrontRegardless();
  QApplication::processEvents();
  // Counts from the first placement and from showing the window are discarded, so only the later
  // shift of 40 points is checked.
  moves = 0;
  window->setFrame(Rect{140, 100, 640, 60}, true);
  QApplication::processEvents();
  // At least one move, since a single move may be reported more than once.
  EXPECT_GE(moves, 1);
  auto* host = static_cast<QtWindow&>(*window).host();
  // With canBecomeKey set, the host is not marked as refusing focus.
  EXPECT_FALSE(host->windowFlags() & Qt::WindowDoesNotAcceptFocus) << "the panel takes the keyboard";
}

// The switcher's kind of panel bypasses the window manager; a panel that takes the
// keyboard, or one below the top level, stays managed.
TEST(QtWindows, OnlyATopPanelThatNeverTakesTheKeyboardBypassesTheWindowManager) {
  struct Case {
    const char* what;
    bool canBecomeKey;
    int level;
    bool bypasses;
  };
  // Only the first case, a level-1000 panel that cannot become key, is expected to carry the
  // bypass hint. Taking the keyboard, or sitting at level 8, keeps the window managed.
  const Case cases[] = {{"switcher", false, 1000, true},
                        {"takes the keyboard", true, 1000, false},
                        {"floating only", false, 8, false}};
  QtWindowServer server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowStyle style;
    style.panel = style.nonActivating = true;
    style.canBecomeKey = c.canBecomeKey;
    style.level = c.level;
    // Each window is released at the end of its pass, so no two cases share a window.
    auto window = server.makeWindow("panel", style);
    auto* host = static_cast<QtWindow&>(*window).host();
    EXPECT_EQ(bool(host->windowFlags() & Qt::X11BypassWindowManagerHint), c.bypasses);
  }
}

// Without compositing a rounded transparent window is cut to its outline, also one made
// before that was known and one resized afterwards; with it the window is whole again.
TEST(QtWindows, RoundedWindowsAreCutToTheirOutlineOnlyWithoutCompositing) {
  QtWindowServer server;
  WindowStyle rounded;
  rounded.panel = true;
  rounded.opaque = false;
  rounded.cornerRadius = 20;
  WindowStyle square = rounded;
  square.cornerRadius = 0;
  auto window = server.makeWindow("switcher", rounded);
  auto plain = server.makeWindow("plain", square);
  auto* host = static_cast<QtWindow&>(*window).host();
  window->setFrame(Rect{100, 100, 300, 120}, true);
  // Before compositing is switched off, the rounded window carries no mask.
  EXPECT_TRUE(host->mask().isEmpty());

  server.setCompositing(false);
  // The top-left corner falls outside the rounded outline, while the centre and the middle of the
  // top edge stay inside.
  EXPECT_FALSE(host->mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(host->mask().contains(QPoint(150, 60)));
  EXPECT_TRUE(host->mask().contains(QPoint(150, 0)));
  // A window with radius 0 gets no mask even without compositing.
  EXPECT_TRUE(static_cast<QtWindow&>(*plain).host()->mask().isEmpty());
  // After widening to 400, the mask follows the new size: a point near the new right edge is
  // inside and the new top-right corner is cut.
  window->setFrame(Rect{100, 100, 400, 120}, true);
  EXPECT_TRUE(host->mask().contains(QPoint(380, 60)));
  EXPECT_FALSE(host->mask().contains(QPoint(399, 0)));
  // A window made after compositing was turned off is masked from its first frame.
  auto later = server.makeWindow("launcher", rounded);
  later->setFrame(Rect{0, 0, 200, 100}, true);
  EXPECT_FALSE(static_cast<QtWindow&>(*later).host()->mask().contains(QPoint(0, 0)));

  // Turning compositing back on clears the mask again.
  server.setCompositing(true);
  EXPECT_TRUE(host->mask().isEmpty());
}

// A key typed at the window passes the monitors before the focused field sees it.
TEST(QtLocalMonitors, SeeKeysAtTheWindowAndMaySwallowThem) {
  QLineEdit field;
  field.show();
  field.setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(field.windowHandle());
  // Events go to the field's QWindow, not to the widget, so the monitors see them before Qt routes
  // them to the focused field.
  auto type = [&](Qt::Key key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(field.windowHandle(), &press);
  };

  QtLocalEventMonitors monitors;
  std::vector<std::string> seen;
  // The monitor records each key-down as key code and flags. It returns nullopt, swallowing the
  // event, only for key code 1 with flags 0x120000, and returns the event otherwise to pass it on.
  auto token = monitors.addLocalMonitor(eventMaskBit(EventType::keyDown), [&](const Event& e) {
    seen.push_back(std::to_string(e.keyCode) + "/" + std::to_string(e.flags));
    return e.keyCode == 1 && e.flags == 0x120000 ? std::nullopt : std::optional<Event>(e);
  });
  ASSERT_TRUE(token);
  type(Qt::Key_A, "a");
  type(Qt::Key_S, "S", Qt::ControlModifier | Qt::ShiftModifier);  // Command-Shift-S: swallowed
  // Only the unswallowed 'a' reached the field.
  EXPECT_EQ(field.text(), "a");
  // A arrives as key code 0 with no flags. Ctrl+Shift+S arrives as key code 1 with flags 1179648,
  // which is 0x120000 and matches the swallow test.
  EXPECT_EQ(seen, (std::vector<std::string>{"0/0", "1/1179648"}));

  // Once removed by its token, the monitor sees no more keys and 'b' goes straight to the field.
  monitors.removeMonitor(*token);
  type(Qt::Key_B, "b");
  EXPECT_EQ(field.text(), "ab");
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_FALSE(monitors.addLocalMonitor(eventMaskBit(EventType::keyUp), [](const Event& e) {
    return std::optional<Event>(e);
  })) << "only key-downs can be watched";
}

}  // namespace
}  // namespace orlune::platform::qt
