/*
 * Exercises the X11 workspace against a live server and window manager: test windows started by
 * the fixture, and raw windows made on extra xcb connections, are checked for how they become
 * running applications, which names, identifiers and icons they get, and which launch, activation
 * and termination notifications follow. The fixture opens extra client connections on demand and
 * disconnects them in TearDown. observe() subscribes to a notification name and collects the
 * process ids it carries into a vector kept in notified_. Because the server and window manager
 * act asynchronously, tests change windows and then poll with waitFor until the workspace has
 * caught up. Some tests also count requests by sequence number, read another client's event
 * stream, or stop the window manager's process to freeze its lists.
 */
#include <gmock/gmock.h>
#include <signal.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <any>
#include <cstdlib>
#include <functional>

#include "platform/feedback.h"
#include "platform/notifications.h"
#include "x11_fixture.h"

namespace orlune::x11test {
namespace {

using platform::RunningApplicationPtr;
using platform::Workspace;

class X11WorkspaceTest : public X11Test {
 protected:
  // The subscriptions are released before anything else, while the vectors their callbacks write
  // into still exist; then each extra connection from client() is closed before the base fixture
  // tears down.
  void TearDown() override {
    subscriptions_.clear();
    for (xcb_connection_t* c : clients_) xcb_disconnect(c);
    X11Test::TearDown();
  }
  // Another client of the server, as another process would be.
  xcb_connection_t* client() {
    // Each connection is kept so that TearDown can disconnect it. A failed connection is reported
    // as a test failure but is still returned and recorded.
    clients_.push_back(xcb_connect(nullptr, nullptr));
    EXPECT_FALSE(xcb_connection_has_error(clients_.back()));
    return clients_.back();
  }
  // Searches a fresh running-applications list each time, so a process that has gone is reported
  // as nullptr rather than as a stale entry.
  RunningApplicationPtr find(platform::ProcessID pid) {
    for (const auto& app : desktop->workspace().runningApplications())
      if (app->processIdentifier() == pid) return app;
    return nullptr;
  }
  // Records the applications of every notification of that name.
  std::vector<platform::ProcessID>& observe(std::string_view name) {
    // A std::map keeps references to its values valid across later insertions, so the callback can
    // hold &seen while other names are observed. Observing the same name twice appends to the same
    // vector.
    auto& seen = notified_[std::string(name)];
    subscriptions_.push_back(desktop->workspace().notificationCenter().addObserver(
        std::string(name), nullptr, platform::NotificationCenter::Delivery::mainQueue,
        [&seen](const platform::Notification& n) {
          // The pointer form of any_cast yields null when the payload is not a
          // RunningApplicationPtr. Those notifications, and ones with an empty pointer, are
          // skipped rather than throwing.
          if (auto* app = std::any_cast<RunningApplicationPtr>(&n.payload); app && *app)
            seen.push_back((*app)->processIdentifier());
        }));
    return seen;
  }
  static bool contains(const std::vector<platform::ProcessID>& list, platform::ProcessID pid) {
    return std::find(list.begin(), list.end(), pid) != list.end();
  }

  // A mapped top-level window of a raw client, with WM_CLASS "term", "Term" unless a
  // test sets it otherwise; it says no process.
  xcb_window_t rawWindow(xcb_connection_t* c, bool withClass = true) {
    // Uses the first screen of the connection's setup as the parent and visual source.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_window_t w = xcb_generate_id(c);
    // Property-change events are selected on the window so that its own client hears changes made
    // to it.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    // The length 10 is given explicitly because the value contains NULs; with format 8 setProperty
    // turns this into 10 units.
    if (withClass) setProperty(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, {"term\0Term\0", 10});
    return w;
  }
  // The unit count is bytes times 8 divided by format: 10 bytes at format 8 give 10 units, and 20
  // bytes at format 16 give 10 units of 16 bits.
  static void setProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
                          std::uint8_t format, std::string_view bytes) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, format,
                        static_cast<std::uint32_t>(bytes.size() * 8 / format), bytes.data());
  }
  // Always format 32, with one unit per vector element, as used for CARDINAL, WINDOW and WM_HINTS
  // data.
  static void setWords(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
                       const std::vector<std::uint32_t>& words) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, property, type, 32,
                        static_cast<std::uint32_t>(words.size()), words.data());
  }
  // Maps the window and waits until the window manager lists it.
  bool show(xcb_connection_t* c, xcb_window_t w) {
    // The flush sends the map request immediately; without it the request could sit in the
    // client's buffer while waitFor polls.
    xcb_map_window(c, w);
    xcb_flush(c);
    return waitFor([&] { return listed(w); });
  }
  RunningApplicationPtr applicationOf(xcb_window_t w) {
    // The running applications are read first and the result is discarded; the lookup is then made
    // after that read, the same order the request-counting test uses.
    desktop->workspace().runningApplications();
    return desktop->workspace().applicationOf(w);
  }

  std::map<std::string, std::vector<platform::ProcessID>> notified_;
  std::vector<platform::Subscription> subscriptions_;
  std::vector<xcb_connection_t*> clients_;
};

// Keeps only the message text of each log call, ignoring the level and the other two string
// arguments, so a test can match the wording and the number of lines.
struct RecordingLogger final : platform::Logger {
  void log(platform::LogLevel, std::string_view, std::string_view,
           std::string_view message) override {
    lines.emplace_back(message);
  }
  std::vector<std::string> lines;
};

TEST_F(X11WorkspaceTest, ListsEachProcessWithWindowsAsANamedRegularApplication) {
  auto& launched = observe(Workspace::didLaunchApplication);
  auto alpha = startWindow("Alpha");
  auto beta = startWindow("Beta");

  auto apps = desktop->workspace().runningApplications();
  // The program itself comes first, from the desktop's own workspace.
  ASSERT_FALSE(apps.empty());
  // The workspace's own process heads the list even though it has not been started as a test
  // window.
  EXPECT_EQ(apps.front()->processIdentifier(), desktop->workspace().ownProcessIdentifier());
  for (auto* window : {alpha.get(), beta.get()}) {
    auto app = find(window->pid());
    ASSERT_TRUE(app) << "no application for process " << window->pid();
    EXPECT_EQ(app->activationPolicy(), platform::ActivationPolicy::regular);
    EXPECT_FALSE(app->isTerminated());
  }
  EXPECT_EQ(find(alpha->pid())->localizedName(), "Alpha");
  EXPECT_EQ(find(beta->pid())->localizedName(), "Beta");
  // Without a desktop entry the window class identifies the application.
  EXPECT_EQ(find(alpha->pid())->bundleIdentifier(), "Alpha");
  // One window per process here, and the process must appear exactly once in the list.
  EXPECT_EQ(std::count_if(apps.begin(), apps.end(),
                          [&](const auto& a) { return a->processIdentifier() == alpha->pid(); }),
            1);
  // Each launch is told from the root window's client list.
  EXPECT_TRUE(
      waitFor([&] { return contains(launched, alpha->pid()) && contains(launched, beta->pid()); }));

  // A workspace made later finds them running, and tells of no launch.
  platform::x11::X11Workspace later(desktop->connection(), own, dispatch);
  std::vector<platform::ProcessID> launchedLater;
  auto subscription = later.notificationCenter().addObserver(
      std::string(Workspace::didLaunchApplication), nullptr,
      platform::NotificationCenter::Delivery::mainQueue,
      [&](const platform::Notification&) { launchedLater.push_back(0); });
  EXPECT_EQ(later.runningApplication(alpha->pid())->localizedName(), "Alpha");
  auto gamma = startWindow("Gamma");
  EXPECT_TRUE(waitFor([&] { return launchedLater.size() == 1; }));
  EXPECT_TRUE(later.runningApplication(gamma->pid()));
}

TEST_F(X11WorkspaceTest, TheIconIsTheWindowsOwn) {
  auto alpha = startWindow("Alpha");
  auto app = find(alpha->pid());
  ASSERT_TRUE(app);
  platform::Image icon = app->icon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_GE(icon.qimage()->width(), 32);
  // The test window draws a red icon; sampling its centre shows the workspace used that picture
  // and not a generic one.
  EXPECT_EQ(icon.qimage()->pixelColor(16, 16), QColor(Qt::red));
}

TEST_F(X11WorkspaceTest, ADesktopEntryNamesAndIdentifiesTheApplication) {
  std::string askedClass;
  // The lookup gets the window class, a second string and the process id. It answers only for
  // "Gamma", so any other class falls back to the class-based name and identifier.
  desktop->workspace().setDesktopEntryLookup(
      [&](std::string_view windowClass, std::string_view,
          platform::ProcessID) -> std::optional<platform::x11::DesktopEntryMatch> {
        askedClass = windowClass;
        if (windowClass != "Gamma") return std::nullopt;
        return platform::x11::DesktopEntryMatch{"org.example.Gamma.desktop",
                                                "Gamma Editor",
                                                "/usr/share/applications/org.example.Gamma.desktop",
                                                {}};
      });
  auto gamma = startWindow("Gamma");
  auto app = find(gamma->pid());
  ASSERT_TRUE(app);
  EXPECT_EQ(askedClass, "Gamma");
  EXPECT_EQ(app->localizedName(), "Gamma Editor");
  EXPECT_EQ(app->bundleIdentifier(), "org.example.Gamma.desktop");
  EXPECT_EQ(app->bundlePath(), "/usr/share/applications/org.example.Gamma.desktop");
}

TEST_F(X11WorkspaceTest, ActivatesTheChosenApplicationAndTellsOfIt) {
  auto alpha = startWindow("Alpha");
  auto beta = startWindow("Beta");
  // Beta is made active before the observers subscribe, so the switch to alpha yields exactly one
  // activation of alpha and one deactivation of beta.
  ASSERT_TRUE(activate(beta->window()));
  auto& activated = observe(Workspace::didActivateApplication);
  auto& deactivated = observe(Workspace::didDeactivateApplication);

  auto app = find(alpha->pid());
  ASSERT_TRUE(app);
  EXPECT_TRUE(app->activate(platform::RunningApplication::activateAllWindows));
  EXPECT_TRUE(waitFor([&] { return activeWindow() == alpha->window(); }));
  EXPECT_TRUE(waitFor([&] { return contains(activated, alpha->pid()); }));
  // Not polled: the deactivation is expected to have been delivered by the time the activation
  // has.
  EXPECT_TRUE(contains(deactivated, beta->pid()));
  EXPECT_TRUE(app->isActive());
  ASSERT_TRUE(desktop->workspace().frontmostApplication());
  EXPECT_EQ(desktop->workspace().frontmostApplication()->processIdentifier(), alpha->pid());
}

TEST_F(X11WorkspaceTest, HideMinimisesAndTerminateClosesEveryWindow) {
  auto alpha = startWindow("Alpha");
  auto app = find(alpha->pid());
  ASSERT_TRUE(app);
  auto& terminated = observe(Workspace::didTerminateApplication);

  EXPECT_FALSE(app->isHidden());
  EXPECT_TRUE(app->hide());
  // Hiding minimises the windows, and the state becomes visible only after the window manager
  // acts, hence the poll.
  EXPECT_TRUE(waitFor([&] { return app->isHidden(); }));

  // Closing its only window ends the test window's process.
  EXPECT_TRUE(app->terminate());
  EXPECT_TRUE(waitFor([&] { return !alpha->isRunning(); }));
  EXPECT_TRUE(waitFor([&] { return contains(terminated, alpha->pid()); }));
  EXPECT_TRUE(app->isTerminated());
  EXPECT_FALSE(find(alpha->pid()));
}

TEST_F(X11WorkspaceTest, AnApplicationThatVanishedIsNoErrorOnlyNothingToDo) {
  auto alpha = startWindow("Alpha");
  auto app = find(alpha->pid());
  ASSERT_TRUE(app);
  // The process is killed while its application object is still held, so every later call acts on
  // an application whose window is gone or about to go.
  alpha->kill();
  // Asked before the window manager has told of the vanished window, and after.
  EXPECT_FALSE(app->activate(0));
  EXPECT_TRUE(waitFor([&] { return !listed(alpha->window()); }));
  EXPECT_FALSE(app->activate(0));
  EXPECT_FALSE(app->hide());
  EXPECT_FALSE(app->terminate());
  // Calls that fail on a vanished application return false, yet leave it marked terminated rather
  // than raising an error on the connection.
  EXPECT_TRUE(app->isTerminated());
  // The connection is still good.
  EXPECT_FALSE(xcb_connection_has_error(desktop->connection().xcb()));
}

TEST_F(X11WorkspaceTest, WindowsThatDoNotSayTheirProcessAreOneApplicationPerClient) {
  // Two processes of one application, as two terminals run: two clients, one class.
  xcb_connection_t* second = client();
  // Windows without _NET_WM_PID are grouped by the connection that made them: one and alsoOne
  // share a client, and two uses a separate one. All three carry the same class.
  const xcb_window_t one = rawWindow(other), alsoOne = rawWindow(other), two = rawWindow(second);
  const std::pair<xcb_connection_t*, xcb_window_t> shown[] = {
      {other, one}, {other, alsoOne}, {second, two}};
  for (auto [c, w] : shown) ASSERT_TRUE(show(c, w));
  auto first = applicationOf(one), last = applicationOf(two);
  ASSERT_TRUE(first && last);
  EXPECT_EQ(applicationOf(alsoOne), first);  // one client's windows are one application
  // Both groups get process identifiers, and these differ, so the two clients are not merged even
  // though their class is the same.
  EXPECT_NE(first->processIdentifier(), last->processIdentifier());
  EXPECT_EQ(first->localizedName(), "Term");
  EXPECT_EQ(last->localizedName(), "Term");

  // Activating one and then the other is an activation each time. The workspace tells of
  // the window active when it reads the change, so it is first seen to have taken in two.
  ASSERT_TRUE(activate(two));
  // Waiting here ensures the workspace has seen two as active before observing starts, so
  // switching to one is a change it reports.
  ASSERT_TRUE(waitFor([&] { return desktop->workspace().lastActiveWindow() == two; }));
  auto& activated = observe(Workspace::didActivateApplication);
  ASSERT_TRUE(activate(one));
  EXPECT_TRUE(waitFor([&] { return contains(activated, first->processIdentifier()); }));
  ASSERT_TRUE(activate(two));
  EXPECT_TRUE(waitFor([&] { return contains(activated, last->processIdentifier()); }));
}

TEST_F(X11WorkspaceTest, NeitherAForeignWindowClaimingThisProcessNorOddClassesMislead) {
  struct Case {
    const char* what;
    std::string_view windowClass;  // empty: none
    std::uint8_t format;
    bool claimsThisProcess;
    std::optional<std::string> name;
  };
  // The first case gives the class in 16-bit units, which yields no name. The second sets
  // _NET_WM_PID to this test's own process, which still must not make the window part of this
  // process.
  const std::vector<Case> cases = {
      {"class of 16-bit units", {"\0t\0e\0r\0m\0\0\0T\0e\0r\0m\0\0", 20}, 16, false, std::nullopt},
      {"claims this process", {"pad\0Pad\0", 8}, 8, true, "Pad"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    xcb_connection_t* peer = client();
    // The class is left off so the case can set it with its own format.
    const xcb_window_t w = rawWindow(peer, false);
    setProperty(peer, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, c.format, c.windowClass);
    if (c.claimsThisProcess)
      setWords(peer, w, desktop->connection().ewmh()._NET_WM_PID, XCB_ATOM_CARDINAL,
               {static_cast<std::uint32_t>(::getpid())});
    ASSERT_TRUE(show(peer, w));
    auto app = applicationOf(w);
    ASSERT_TRUE(app) << "the window's application is hidden";
    // Holds for both cases, including the one whose window claims this process.
    EXPECT_NE(app->processIdentifier(), ::getpid());
    EXPECT_EQ(app->localizedName(), c.name);
    EXPECT_EQ(app->activationPolicy(), platform::ActivationPolicy::regular);
  }
}

TEST_F(X11WorkspaceTest, TheIconIsTheBestNonEmptyOneThenTheIconPixmapElseTheGenericOne) {
  // Windows that are never shown, so that no window manager adds an icon of its own.
  auto& x = desktop->connection();
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
  // A 0x0 icon before a green 16x16 one.
  const xcb_window_t withIcons = rawWindow(other);
  // The leading 0x0 entry has no pixel words, so the next entry starts right after its two size
  // words: width 16, height 16, then 256 ARGB words.
  std::vector<std::uint32_t> icons{0, 0, 16, 16};
  icons.insert(icons.end(), 16 * 16, 0xff00ff00u);
  setWords(other, withIcons, x.ewmh()._NET_WM_ICON, XCB_ATOM_CARDINAL, icons);

  // No icon property; a blue icon pixmap whose mask leaves its left half out.
  const xcb_window_t withPixmap = rawWindow(other);
  // The mask is a depth-1 pixmap of the same size, made on the pixmap as drawable so it shares its
  // screen.
  xcb_pixmap_t pixmap = xcb_generate_id(other), mask = xcb_generate_id(other);
  xcb_create_pixmap(other, screen->root_depth, pixmap, screen->root, 16, 16);
  xcb_create_pixmap(other, 1, mask, pixmap, 16, 16);
  auto fill = [&](xcb_drawable_t d, std::uint32_t colour, xcb_rectangle_t area) {
    xcb_gcontext_t gc = xcb_generate_id(other);
    xcb_create_gc(other, gc, d, XCB_GC_FOREGROUND, &colour);
    xcb_poly_fill_rectangle(other, d, gc, 1, &area);
    xcb_free_gc(other, gc);
  };
  fill(pixmap, 0x0000ff, {0, 0, 16, 16});
  // The mask is cleared to 0 and then its right half, x 8 to 15, is set to 1. Pixel (12, 8) is
  // therefore drawn blue and pixel (3, 8) is transparent.
  fill(mask, 0, {0, 0, 16, 16});
  fill(mask, 1, {8, 0, 8, 16});
  // These are the ICCCM WM_HINTS flag bits for icon pixmap and icon mask. The nine words follow
  // the ICCCM order: flags, input, initial state, icon pixmap, icon window, icon x, icon y, icon
  // mask, window group.
  constexpr std::uint32_t iconPixmapAndMask = (1u << 2) | (1u << 5);
  setWords(other, withPixmap, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS,
           {iconPixmapAndMask, 0, 0, pixmap, 0, 0, 0, mask, 0});
  const xcb_window_t withNothing = rawWindow(other);
  // A request with a reply is a round trip, so every earlier request of this client has been
  // processed by the server before windowIcon reads the properties.
  std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));

  // The 0x0 entry is passed over and the 16x16 one is chosen, so width 16 and a green centre.
  platform::Image icon = platform::x11::windowIcon(x, withIcons);
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.qimage()->width(), 16);
  EXPECT_EQ(icon.qimage()->pixelColor(8, 8), QColor(Qt::green));

  icon = platform::x11::windowIcon(x, withPixmap);
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.qimage()->pixelColor(12, 8), QColor(Qt::blue));
  EXPECT_EQ(icon.qimage()->pixelColor(3, 8).alpha(), 0);

  // Nothing of its own: the views draw the generic icon, which is never empty.
  EXPECT_TRUE(platform::x11::windowIcon(x, withNothing).isNull());
  EXPECT_FALSE(desktop->workspace().genericApplicationIcon().isNull());
}

TEST_F(X11WorkspaceTest, AHugeClientListIsCutAndSaidOnce) {
  // A recording logger is installed into the process-wide services so that the workspace's log
  // lines can be inspected.
  RecordingLogger logger;
  platform::Services s = platform::services();
  s.logger = &logger;
  platform::install(s);
  auto alpha = startWindow("Alpha");
  auto& x = desktop->connection();
  const xcb_atom_t clientList = x.ewmh()._NET_CLIENT_LIST;
  auto real =
      x.cardinals(x.root(), clientList, XCB_ATOM_WINDOW).value_or(std::vector<std::uint32_t>{});
  // Another client rewrites the list with the real windows and 250,000 made-up ones.
  std::vector<std::uint32_t> huge = real;
  // Appends the made-up ids after the real ones, so the real windows come first in the list.
  for (std::uint32_t i = 0; i < 250000; ++i) huge.push_back(0x3e000000u + i);
  setWords(other, x.root(), clientList, XCB_ATOM_WINDOW, huge);
  xcb_flush(other);
  // The test waits until the server holds the full oversized list before expecting the workspace
  // to react.
  EXPECT_TRUE(waitFor([&] {
    auto now = x.cardinals(x.root(), clientList, XCB_ATOM_WINDOW);
    return now && now->size() == huge.size();
  }));

  // The workspace reads the list when the change reaches it.
  EXPECT_TRUE(waitFor([&] { return !logger.lines.empty(); }));
  EXPECT_TRUE(find(alpha->pid()));
  // The stacking the workspace keeps never exceeds maxClients entries, however long the root's
  // list is.
  EXPECT_LE(desktop->workspace().stacking().size(), platform::x11::maxClients);
  // A further read of the same oversized list must not log again; the check below wants exactly
  // one line, naming 4096 windows.
  desktop->workspace().runningApplications();
  EXPECT_THAT(logger.lines, ::testing::ElementsAre(::testing::HasSubstr("4096 windows")));
  // The real list is written back, and the test waits for it to take effect, so the window
  // manager's list is left as it was.
  setWords(other, x.root(), clientList, XCB_ATOM_WINDOW, real);
  xcb_flush(other);
  waitFor([&] { return x.cardinals(x.root(), clientList, XCB_ATOM_WINDOW) == real; });
}

TEST_F(X11WorkspaceTest, AnActivationCarriesTheTimeOfTheLastKeyOrClick) {
  auto alpha = startWindow("Alpha");
  auto beta = startWindow("Beta");
  auto& x = desktop->connection();
  // The other client hears the requests sent to the root window.
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
  // Selecting substructure redirection events on the root lets this client see the client messages
  // the program sends to the root, including _NET_ACTIVE_WINDOW.
  xcb_change_window_attributes(other, x.root(), XCB_CW_EVENT_MASK, &mask);
  // A real server time: that of a property change.
  const xcb_window_t clock = rawWindow(other, false);
  setProperty(other, clock, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, "t");
  xcb_flush(other);
  // XCB_CURRENT_TIME is the "no time" value, so the loop runs until a property change supplies a
  // real server timestamp.
  xcb_timestamp_t time = XCB_CURRENT_TIME;
  auto drain = [&](auto use) {
    while (xcb_generic_event_t* e = xcb_poll_for_event(other)) {
      use(e);
      std::free(e);
    }
  };
  ASSERT_TRUE(waitFor([&] {
    drain([&](xcb_generic_event_t* e) {
      auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
      // The top bit of response_type marks events sent by clients, so it is masked off before
      // comparing types.
      if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && p->window == clock) time = p->time;
    });
    return time != XCB_CURRENT_TIME;
  }));

  // A click reaches the program.
  xcb_button_press_event_t click{};
  click.response_type = XCB_BUTTON_PRESS;
  click.time = time;
  click.root = click.event = x.root();
  // The synthetic click is fed to the connection's event filter as if it came from the server, so
  // the connection records its time as that of the last key or click.
  x.nativeEventFilter("xcb_generic_event_t", &click, nullptr);

  ASSERT_TRUE(find(alpha->pid())->activate(0));
  std::optional<xcb_timestamp_t> sent;
  EXPECT_TRUE(waitFor([&] {
    drain([&](xcb_generic_event_t* e) {
      auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
      if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
          m->type == x.ewmh()._NET_ACTIVE_WINDOW && m->window == alpha->window())
        sent = m->data.data32[1];
    });
    return sent.has_value();
  }));
  EXPECT_EQ(sent, time);
  EXPECT_TRUE(waitFor([&] { return activeWindow() == alpha->window(); }));
}

TEST_F(X11WorkspaceTest, AWindowClosedAfterTheListWasReadGivesWayToTheApplicationsNext) {
  const char* wmPid = std::getenv("ORLUNE_TEST_WM_PID");
  // Without the window manager's process id it cannot be stopped, so the test is skipped.
  if (!wmPid) GTEST_SKIP() << "the window manager's process is not known";
  const xcb_window_t back = rawWindow(other), front = rawWindow(other);
  ASSERT_TRUE(show(other, back));
  ASSERT_TRUE(show(other, front));  // stacked above the first
  auto app = applicationOf(front);
  ASSERT_TRUE(app);
  auto beta = startWindow("Beta");

  // The window manager is held, so its lists still name the window that closes.
  const pid_t wm = static_cast<pid_t>(std::atoi(wmPid));
  // SIGSTOP freezes the window manager, so its client and stacking lists keep naming front after
  // front is destroyed.
  ASSERT_EQ(::kill(wm, SIGSTOP), 0);
  struct Resume {
    pid_t pid;
    // Resumes the window manager when the test scope ends, even if an assertion returns early. The
    // explicit SIGCONT below resumes it sooner, and a second SIGCONT has no further effect.
    ~Resume() { ::kill(pid, SIGCONT); }
  } resume{wm};
  xcb_destroy_window(other, front);
  // The round trip makes sure the server has destroyed front before the activation is asked for.
  std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
  // Activation still succeeds: with front gone, back, the application's next window, becomes the
  // one activated.
  EXPECT_TRUE(app->activate(0));
  ::kill(wm, SIGCONT);
  EXPECT_TRUE(waitFor([&] { return activeWindow() == back; }));
}

TEST_F(X11WorkspaceTest, TheListFollowsWindowsShownAndGoneWithoutAskingTheServer) {
  xcb_connection_t* c = desktop->connection().xcb();
  // The requests the program's connection sends while f runs: a request that asks
  // nothing numbers the others.
  auto requestsDuring = [&](const std::function<void()>& f) {
    // Sequence numbers count every request. With before at 100 and nothing sent by f, the second
    // no-op is 101, and 101 - 100 - 1 gives 0.
    const unsigned before = xcb_no_operation(c).sequence;
    f();
    return xcb_no_operation(c).sequence - before - 1;
  };
  auto& terminated = observe(Workspace::didTerminateApplication);
  struct Case {
    const char* what;
    void (*end)(xcb_connection_t*, xcb_window_t);
  };
  const Case cases[] = {
      {"closed", [](xcb_connection_t* peer, xcb_window_t w) { xcb_destroy_window(peer, w); }},
      {"withdrawn", [](xcb_connection_t* peer, xcb_window_t w) { xcb_unmap_window(peer, w); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    xcb_connection_t* peer = client();
    const xcb_window_t w = rawWindow(peer);
    ASSERT_TRUE(show(peer, w));
    // The workspace must know the window as managed before counting starts, so that the reads
    // below can be answered from what it already holds.
    ASSERT_TRUE(waitFor([&] { return desktop->workspace().managedWindow(w).has_value(); }));
    RunningApplicationPtr app;
    bool listedNow = false;
    // Zero requests means both the list and the lookup come from state the workspace keeps up to
    // date from events.
    EXPECT_EQ(requestsDuring([&] {
                const auto apps = desktop->workspace().runningApplications();
                app = desktop->workspace().applicationOf(w);
                listedNow = app && std::find(apps.begin(), apps.end(), app) != apps.end();
              }),
              0u);
    EXPECT_TRUE(listedNow);
    ASSERT_TRUE(app);

    // Each case ends the window differently: destroying it, or unmapping it so that it is
    // withdrawn. Either way the application must drop out of the list.
    k.end(peer, w);
    xcb_flush(peer);
    EXPECT_TRUE(waitFor([&] { return contains(terminated, app->processIdentifier()); }));
    // After the termination notification the list is still read without any request, and no longer
    // holds the application.
    EXPECT_EQ(requestsDuring([&] {
                const auto apps = desktop->workspace().runningApplications();
                listedNow = std::find(apps.begin(), apps.end(), app) != apps.end();
              }),
              0u);
    EXPECT_FALSE(listedNow);
    EXPECT_TRUE(app->isTerminated());
  }
}

TEST_F(X11WorkspaceTest, AnErrorOfAnUnwaitedRequestIsTakenFromTheEventStream) {
  auto& x = desktop->connection();
  // The count is taken first, so the check below needs exactly one more failure and not an
  // absolute value.
  const std::uint64_t before = x.failedRequests();
  // A window that does not exist: the server answers with an error event.
  x.sendWithoutWaiting(xcb_map_window(x.xcb(), 0x1fffff3));
  x.flush();
  EXPECT_TRUE(waitFor([&] { return x.failedRequests() == before + 1; }));
}

}  // namespace
}  // namespace orlune::x11test
