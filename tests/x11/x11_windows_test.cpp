/*
 * Drives the platform's window access through a real X server and window manager: the
 * accessibility service's window elements, the window list and the screens, with windows started
 * by the fixture and a second connection, other, that plays another client. Other writes
 * properties, watches the root window for messages sent to the window manager and makes round
 * trips so that its own requests have reached the server. Results that depend on the window
 * manager are waited for with waitFor; request counts come from sequence numbers on the desktop's
 * own connection.
 */
#include <gmock/gmock.h>

#include <csignal>
#include <cstring>

#include "platform/window_list.h"
#include "x11_fixture.h"

namespace orlune::x11test {
namespace {

using platform::Point;
using platform::Size;

class X11WindowsTest : public X11Test {
 protected:
  platform::Accessibility& ax() { return *platform::services().accessibility; }
  // Positions and sizes may land a pixel off what was asked, so each coordinate is compared within
  // 1: 100 matches 99 to 101.
  static bool near(double a, double b) { return std::abs(a - b) <= 1; }
  // False while the element has no position or no size, as for a window that is gone, so a wait on
  // it keeps trying.
  static bool frameIs(const platform::AccessibilityElement& w, Point p, Size s) {
    auto position = w.position();
    auto size = w.size();
    return position && size && near(position->x, p.x) && near(position->y, p.y) &&
           near(size->width, s.width) && near(size->height, s.height);
  }
  // The window's _NET_FRAME_EXTENTS in the EWMH order left, right, top, bottom; an empty vector
  // when the property is absent, which the size checks in the cases then reject.
  std::vector<std::uint32_t> extents(xcb_window_t window) {
    auto& x = desktop->connection();
    return x.cardinals(window, x.ewmh()._NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL)
        .value_or(std::vector<std::uint32_t>{});
  }
  // Requests this client sends while the function runs.
  std::uint32_t requestsDuring(const std::function<void()>& f) {
    xcb_connection_t* c = desktop->connection().xcb();
    // Each mark sends a GetInputFocus, drops its reply and yields its sequence number; the
    // requests of f lie strictly between two marks, hence the minus one: marks at 10 and 15 mean
    // requests 11 to 14, four of them.
    auto mark = [c] {
      auto cookie = xcb_get_input_focus(c);
      xcb_discard_reply(c, cookie.sequence);
      return cookie.sequence;
    };
    const auto before = mark();
    f();
    // Only requests on the desktop's own connection move these sequence numbers; those sent on
    // other are not counted.
    return mark() - before - 1;
  }
  // True only when the window's _NET_WM_STATE list holds the atom; a window without the property
  // has no state.
  bool hasState(xcb_window_t window, xcb_atom_t state) {
    auto& x = desktop->connection();
    auto states = x.cardinals(window, x.ewmh()._NET_WM_STATE, XCB_ATOM_ATOM);
    return states && std::find(states->begin(), states->end(), state) != states->end();
  }
};

TEST_F(X11WindowsTest, TheFocusedWindowIsTheActiveOneOfThatProcess) {
  auto alpha = startWindow("Alpha");
  auto beta = startWindow("Beta");
  ASSERT_TRUE(activate(alpha->window()));
  // The accessibility lookups below expect the process to count as trusted.
  EXPECT_TRUE(ax().isProcessTrusted());
  auto focused =
      std::dynamic_pointer_cast<platform::x11::X11WindowElement>(ax().focusedWindow(alpha->pid()));
  ASSERT_TRUE(focused);
  EXPECT_EQ(focused->window(), alpha->window());
  EXPECT_EQ(focused->role(), platform::windowRole);
  // Beta is not active: no focused window, but its main and listed windows.
  EXPECT_FALSE(ax().focusedWindow(beta->pid()));
  auto main =
      std::dynamic_pointer_cast<platform::x11::X11WindowElement>(ax().mainWindow(beta->pid()));
  ASSERT_TRUE(main);
  EXPECT_EQ(main->window(), beta->window());
  EXPECT_EQ(ax().windows(beta->pid()).size(), 1u);
}

TEST_F(X11WindowsTest, TheFrameIncludesTheDecorationsAndMovesWhereAsked) {
  auto alpha = startWindow("Alpha");
  auto window = ax().mainWindow(alpha->pid());
  ASSERT_TRUE(window);
  // A top extent of zero would mean no title bar, and the frame checks could no longer tell the
  // frame from the client area.
  auto e = extents(alpha->window());
  ASSERT_EQ(e.size(), 4u);
  ASSERT_GT(e[2], 0u) << "the window manager draws a title bar";

  // Size, position, size: as the window mover writes a frame.
  window->setSize({600, 400});
  window->setPosition({100, 50});
  window->setSize({600, 400});
  EXPECT_TRUE(waitFor([&] {
    return frameIs(*window, {100, 50}, {600, 400});
  })) << "frame "
      << window->position().value_or(Point{}).x << "," << window->position().value_or(Point{}).y
      << " " << window->size().value_or(Size{}).width << "x"
      << window->size().value_or(Size{}).height;
  // The X server's own account of the client area, inside the decorations.
  auto client = clientGeometry(alpha->window());
  // The client area lies inside the frame by the extents: with left 1, right 1, top 24 and bottom
  // 1 it would sit at 101,74 and measure 598 by 375.
  EXPECT_EQ(client, (std::vector<int>{100 + static_cast<int>(e[0]), 50 + static_cast<int>(e[2]),
                                      600 - static_cast<int>(e[0] + e[1]),
                                      400 - static_cast<int>(e[2] + e[3])}));
}

TEST_F(X11WindowsTest, AFrameIsReadAtOnceAndWrittenInOneRequestAtTheTargetsCorner) {
  auto alpha = startWindow("Alpha");
  auto& x = desktop->connection();
  // The window's size goes in steps, as a terminal's does by its character cell.
  constexpr std::uint32_t resizeSteps = 1u << 6, baseSize = 1u << 8;
  // A WM_SIZE_HINTS of 18 cardinals, flags first; per ICCCM the width and height steps sit at 9
  // and 10, and the base size at 15 and 16 stays 0.
  std::uint32_t hints[18] = {resizeSteps | baseSize};
  hints[9] = 7;
  hints[10] = 13;
  xcb_change_property(other, XCB_PROP_MODE_REPLACE, alpha->window(), XCB_ATOM_WM_NORMAL_HINTS,
                      XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
  // Messages to the window manager pass the root window, where another client sees them.
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(other, x.root(), XCB_CW_EVENT_MASK, &mask);
  // A round trip on other, so the hints and the root mask are in place at the server before the
  // window is read or moved.
  free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));

  auto window = ax().mainWindow(alpha->pid());
  ASSERT_TRUE(window);
  // Reading a frame is held to exactly four requests.
  EXPECT_EQ(requestsDuring([&] { EXPECT_TRUE(window->frame()); }), 4u);
  const auto requests = requestsDuring([&] { window->setFrame({30, 20}, {640, 400}); });
  // Writing a frame may take at most seven requests, the single move-and-resize message counted
  // below among them.
  EXPECT_LE(requests, 7u);
  // Exactly at the corner asked for; the size falls short by less than a step.
  auto placed = [&] {
    auto f = window->frame();
    return f && f->topLeft.x == 30 && f->topLeft.y == 20 && f->size.width <= 640 &&
           f->size.width > 640 - 7 && f->size.height <= 400 && f->size.height > 400 - 13;
  };
  EXPECT_TRUE(waitFor(placed)) << "frame " << window->position().value_or(Point{}).x << ","
                               << window->position().value_or(Point{}).y << " "
                               << window->size().value_or(Size{}).width << "x"
                               << window->size().value_or(Size{}).height;
  // A round trip on other first, so events the server produced for it so far are in its queue
  // before the drain.
  free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
  int moveRequests = 0;
  // Each event is freed; only client messages of type _NET_MOVERESIZE_WINDOW, seen through the
  // root window, count, and exactly one must have gone out.
  while (xcb_generic_event_t* event = xcb_poll_for_event(other)) {
    if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
        reinterpret_cast<xcb_client_message_event_t*>(event)->type ==
            x.ewmh()._NET_MOVERESIZE_WINDOW)
      ++moveRequests;
    free(event);
  }
  EXPECT_EQ(moveRequests, 1);
}

TEST_F(X11WindowsTest, AWindowManagerWithoutTheMoveRequestGetsAPlainOne) {
  auto alpha = startWindow("Alpha");
  auto& x = desktop->connection();
  const xcb_atom_t moveResize = x.ewmh()._NET_MOVERESIZE_WINDOW;
  // The window manager stops naming the request among those it takes.
  const auto supported = x.cardinals(x.root(), x.ewmh()._NET_SUPPORTED, XCB_ATOM_ATOM);
  ASSERT_TRUE(supported);
  std::vector<std::uint32_t> fewer;
  std::copy_if(supported->begin(), supported->end(), std::back_inserter(fewer),
               [&](std::uint32_t a) { return a != moveResize; });
  // The atom must have been listed to begin with, or dropping it would test nothing.
  ASSERT_LT(fewer.size(), supported->size());
  auto setSupported = [&](const std::vector<std::uint32_t>& atoms) {
    xcb_change_property(other, XCB_PROP_MODE_REPLACE, x.root(), x.ewmh()._NET_SUPPORTED,
                        XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(atoms.size()), atoms.data());
    xcb_flush(other);
  };
  setSupported(fewer);
  // Waits until the desktop's own connection reads the shorter list, so the frame write below sees
  // the change.
  ASSERT_TRUE(waitFor([&] {
    return x.cardinals(x.root(), x.ewmh()._NET_SUPPORTED, XCB_ATOM_ATOM) == fewer;
  }));
  // Messages to the window manager pass the root window, where another client sees them.
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(other, x.root(), XCB_CW_EVENT_MASK, &mask);
  xcb_flush(other);

  auto window = ax().mainWindow(alpha->pid());
  ASSERT_TRUE(window);
  auto e = extents(alpha->window());
  ASSERT_EQ(e.size(), 4u);
  window->setSize({600, 400});
  window->setPosition({100, 50});
  window->setSize({600, 400});
  EXPECT_TRUE(waitFor([&] { return frameIs(*window, {100, 50}, {600, 400}); }))
      << "frame " << window->position().value_or(Point{}).x << ","
      << window->position().value_or(Point{}).y << " " << window->size().value_or(Size{}).width
      << "x" << window->size().value_or(Size{}).height;
  EXPECT_EQ(clientGeometry(alpha->window()),
            (std::vector<int>{100 + static_cast<int>(e[0]), 50 + static_cast<int>(e[2]),
                              600 - static_cast<int>(e[0] + e[1]),
                              400 - static_cast<int>(e[2] + e[3])}));
  free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
  int moveRequests = 0;
  while (xcb_generic_event_t* event = xcb_poll_for_event(other)) {
    if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
        reinterpret_cast<xcb_client_message_event_t*>(event)->type == moveResize)
      ++moveRequests;
    free(event);
  }
  // With the message not listed as supported, none is sent, yet the frame still landed where
  // asked.
  EXPECT_EQ(moveRequests, 0);
  // Puts the full list back for the cases that follow on the same window manager.
  setSupported(*supported);
}

TEST_F(X11WindowsTest, AMaximisedWindowIsRestoredBeforeItMoves) {
  auto alpha = startWindow("Alpha");
  auto& x = desktop->connection();
  auto& ewmh = x.ewmh();
  // Read before maximising, so the wait below can tell that maximised decorations apply by the
  // extents differing.
  const auto restoredExtents = extents(alpha->window());
  xcb_ewmh_request_change_wm_state(&ewmh, x.screenNumber(), alpha->window(), XCB_EWMH_WM_STATE_ADD,
                                   ewmh._NET_WM_STATE_MAXIMIZED_VERT,
                                   ewmh._NET_WM_STATE_MAXIMIZED_HORZ,
                                   XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
  x.flush();
  // Maximised, with the decorations of a maximised window.
  ASSERT_TRUE(waitFor([&] {
    return hasState(alpha->window(), ewmh._NET_WM_STATE_MAXIMIZED_HORZ) &&
           extents(alpha->window()) != restoredExtents;
  }));

  auto window = ax().mainWindow(alpha->pid());
  ASSERT_TRUE(window);
  window->setSize({500, 300});
  window->setPosition({200, 120});
  window->setSize({500, 300});
  EXPECT_TRUE(waitFor([&] {
    return frameIs(*window, {200, 120}, {500, 300});
  })) << "frame "
      << window->position().value_or(Point{}).x << "," << window->position().value_or(Point{}).y
      << " " << window->size().value_or(Size{}).width << "x"
      << window->size().value_or(Size{}).height;
  // Setting the frame took both maximised states off, not only placed the window.
  EXPECT_FALSE(hasState(alpha->window(), ewmh._NET_WM_STATE_MAXIMIZED_HORZ));
  EXPECT_FALSE(hasState(alpha->window(), ewmh._NET_WM_STATE_MAXIMIZED_VERT));
}

TEST_F(X11WindowsTest, RestoringAMaximisedWindowWaitsWithoutBlocking) {
  // The window manager's process id comes from the environment, so the test can stop and resume
  // it.
  const QByteArray wm = qgetenv("ORLUNE_TEST_WM_PID");
  ASSERT_FALSE(wm.isEmpty()) << "the test needs the window manager's process";
  auto alpha = startWindow("Alpha");
  auto& x = desktop->connection();
  auto& ewmh = x.ewmh();
  xcb_ewmh_request_change_wm_state(&ewmh, x.screenNumber(), alpha->window(), XCB_EWMH_WM_STATE_ADD,
                                   ewmh._NET_WM_STATE_MAXIMIZED_VERT,
                                   ewmh._NET_WM_STATE_MAXIMIZED_HORZ,
                                   XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
  x.flush();
  ASSERT_TRUE(waitFor([&] { return hasState(alpha->window(), ewmh._NET_WM_STATE_MAXIMIZED_HORZ); }));
  auto window = ax().mainWindow(alpha->pid());
  ASSERT_TRUE(window);

  // A window manager slow to restore the window holds nobody up: the frame is asked
  // with a few requests, not a stream of round trips until it answers.
  const pid_t manager = wm.toInt();
  // SIGSTOP freezes the window manager: the restore is asked for but not carried out while the
  // frame is written.
  ASSERT_EQ(::kill(manager, SIGSTOP), 0);
  const auto requests = requestsDuring([&] {
    window->setSize({500, 300});
    window->setPosition({200, 120});
    window->setSize({500, 300});
  });
  ::kill(manager, SIGCONT);
  // Fewer than 20 requests on the desktop's connection while the manager is stopped shows the
  // writes did not keep polling for the restore.
  EXPECT_LT(requests, 20u);
  // After SIGCONT the restore goes through: the maximised state clears and the width drops below
  // 1000, with 500 asked.
  EXPECT_TRUE(waitFor([&] {
    return !hasState(alpha->window(), ewmh._NET_WM_STATE_MAXIMIZED_HORZ) &&
           window->size().value_or(Size{}).width < 1000;
  }));
}

TEST_F(X11WindowsTest, AWindowThatClosedIsAnAbsentElement) {
  auto alpha = startWindow("Alpha");
  auto window = ax().mainWindow(alpha->pid());
  ASSERT_TRUE(window);
  ASSERT_TRUE(window->position());
  // Killing the client's process removes its window while the element taken from it stays held by
  // the test.
  alpha->kill();
  // The element reads as absent once the window is gone: no position, size or role.
  EXPECT_TRUE(waitFor([&] { return !window->position(); }));
  EXPECT_FALSE(window->size());
  EXPECT_FALSE(window->role());
  // Writes to a window that is gone are still made; the last check shows they left the desktop's
  // connection without an error.
  window->setSize({300, 200});
  window->setPosition({10, 10});
  // The window also drops out of the listing, and its process has no main window.
  EXPECT_TRUE(waitFor([&] { return !listed(alpha->window()); }));
  EXPECT_FALSE(ax().mainWindow(alpha->pid()));
  EXPECT_FALSE(xcb_connection_has_error(desktop->connection().xcb()));
}

TEST_F(X11WindowsTest, TheWindowListGoesFrontToBackWithOwnerAndTitle) {
  auto alpha = startWindow("Alpha");
  auto beta = startWindow("Beta");
  ASSERT_TRUE(activate(alpha->window()));
  auto* list = platform::services().windowList;
  ASSERT_TRUE(list);
  std::optional<std::vector<platform::Dictionary>> windowsNow;
  // The stacking order follows the activation once the window manager raised it.
  ASSERT_TRUE(waitFor([&] {
    windowsNow = list->onScreenWindows();
    return windowsNow && windowsNow->size() >= 2 &&
           platform::numberIntegerValue(windowsNow->front().at(platform::window_info::number)) ==
               static_cast<std::int64_t>(alpha->window());
  }));
  const auto& front = windowsNow->front();
  // Owner name and title both read Alpha for this fixture window, at layer 0, with Beta next
  // behind it.
  EXPECT_EQ(*front.at(platform::window_info::ownerName).get<std::string>(), "Alpha");
  EXPECT_EQ(platform::numberIntegerValue(front.at(platform::window_info::ownerPID)), alpha->pid());
  EXPECT_EQ(*front.at(platform::window_info::name).get<std::string>(), "Alpha");
  EXPECT_EQ(platform::numberIntegerValue(front.at(platform::window_info::layer)), 0);
  EXPECT_EQ(platform::numberIntegerValue((*windowsNow)[1].at(platform::window_info::number)),
            static_cast<std::int64_t>(beta->window()));

  // A window that never set a state is on screen as one without any.
  {
    auto& x = desktop->connection();
    // Other deletes _NET_WM_STATE; the wait makes sure the desktop's connection sees it gone
    // before the list is read.
    xcb_delete_property(other, alpha->window(), x.ewmh()._NET_WM_STATE);
    xcb_flush(other);
    ASSERT_TRUE(waitFor([&] {
      return !x.cardinals(alpha->window(), x.ewmh()._NET_WM_STATE, XCB_ATOM_ATOM);
    }));
    auto now = list->onScreenWindows();
    ASSERT_TRUE(now);
    EXPECT_TRUE(std::any_of(now->begin(), now->end(), [&](const auto& d) {
      return platform::numberIntegerValue(d.at(platform::window_info::number)) ==
             static_cast<std::int64_t>(alpha->window());
    }));
  }

  // A minimised window is not on screen.
  {
    auto app = desktop->workspace().runningApplication(beta->pid());
    // Hiding the application minimises its window; the list drops it once the window manager has
    // done so.
    ASSERT_TRUE(app && app->hide());
    EXPECT_TRUE(waitFor([&] {
      auto now = list->onScreenWindows();
      return now && std::none_of(now->begin(), now->end(), [&](const auto& d) {
               return platform::numberIntegerValue(d.at(platform::window_info::number)) ==
                      static_cast<std::int64_t>(beta->window());
             });
    }));
  }
}

TEST_F(X11WindowsTest, TheVisibleFrameStopsAtAPanel) {
  auto* screens = platform::services().screens;
  ASSERT_TRUE(screens);
  auto main = screens->mainScreen();
  ASSERT_TRUE(main);
  const double height = main->frame.height();
  // With no panel the visible frame is the whole screen.
  EXPECT_EQ(main->visibleFrame, main->frame);

  xcb_ewmh_connection_t ewmh;
  ASSERT_TRUE(xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(other, &ewmh), nullptr));
  {
    // A panel 40 pixels high along the top edge, across the full width, reserved through other; it
    // lives until the end of the block.
    Panel panel(other, ewmh, desktop->connection().root(), 0, static_cast<int>(main->frame.width()),
                40);
    EXPECT_TRUE(
        waitFor([&] { return screens->mainScreen()->visibleFrame.height() == height - 40; }));
    // The work area is cut from the top: the screens' y runs up, so the bottom stays.
    auto visible = screens->screens().front().visibleFrame;
    // Cutting the top leaves the visible frame's origin at 0 and only its height shorter, 40 below
    // the screen's.
    EXPECT_EQ(visible, (platform::Rect{0, 0, main->frame.width(), height - 40}));
  }
  // Leaving the block removes the panel, and the full height comes back.
  EXPECT_TRUE(waitFor([&] { return screens->mainScreen()->visibleFrame.height() == height; }));
  // Frees the EWMH atoms set up for other.
  xcb_ewmh_connection_wipe(&ewmh);
}

}  // namespace
}  // namespace orlune::x11test
