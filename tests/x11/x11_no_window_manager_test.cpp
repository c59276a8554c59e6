// The window services on an X server where no window manager runs, or where one ends
// and another starts while the program runs.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>

#include "platform/sim/sim_feedback.h"
#include "windows/window_manager.h"
#include "x11_fixture.h"

namespace orlune::x11test {
namespace {

// Of a window manager, only what it leaves on the root for the program, written on a
// connection of its own: its check window, which names itself, its list of windows and
// its active window. It neither frames nor moves windows.
class StandInWindowManager {
 public:
  explicit StandInWindowManager(xcb_window_t client) : c_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    check_ = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, check_, root_, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    setWindow(check_, "_NET_SUPPORTING_WM_CHECK", check_);
    setWindow(root_, "_NET_CLIENT_LIST", client);
    setWindow(root_, "_NET_CLIENT_LIST_STACKING", client);
    setWindow(root_, "_NET_ACTIVE_WINDOW", client);
    setWindow(root_, "_NET_SUPPORTING_WM_CHECK", check_);
    sync();
  }
  // One that still runs leaves the root as it found it, for the tests after.
  ~StandInWindowManager() {
    if (!c_) return;
    for (const char* property : {"_NET_SUPPORTING_WM_CHECK", "_NET_ACTIVE_WINDOW",
                                 "_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST"})
      xcb_delete_property(c_, root_, atom(property));
    sync();
    end();
  }
  StandInWindowManager(const StandInWindowManager&) = delete;
  StandInWindowManager& operator=(const StandInWindowManager&) = delete;

  // Takes its check off the root, as one that ends in order may.
  void takeCheckOff() {
    xcb_delete_property(c_, root_, atom("_NET_SUPPORTING_WM_CHECK"));
    sync();
  }
  // As a window manager that was killed: its windows go with its connection, while all
  // it wrote on the root stays.
  void end() {
    if (c_) xcb_disconnect(c_);
    c_ = nullptr;
  }

 private:
  xcb_atom_t atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return a;
  }
  void setWindow(xcb_window_t on, const char* property, xcb_window_t value) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, on, atom(property), XCB_ATOM_WINDOW, 32, 1,
                        &value);
  }
  void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

  xcb_connection_t* c_;
  xcb_window_t root_ = XCB_NONE;
  xcb_window_t check_ = XCB_NONE;
};

class X11NoWindowManagerTest : public X11Test {
 protected:
  void SetUp() override {
    qputenv("XDG_SESSION_TYPE", "x11");
    qunsetenv("WAYLAND_DISPLAY");
    previous_ = platform::services();
    desktop = platform::x11::X11Desktop::open(own, qtScreens, dispatch, layout);
    ASSERT_TRUE(desktop) << "the tests need an X11 session";
    ASSERT_FALSE(desktop->connection().hasWindowManager()) << "the tests run without one";
    platform::Services s = previous_;
    s.dispatch = &dispatch;
    s.logger = &logger;
    desktop->fill(s);
    platform::install(s);
  }

  platform::sim::SimLogger logger;
};

TEST_F(X11NoWindowManagerTest, AWindowIsMovedAndSizedByAPlainRequest) {
  windows.push_back(std::make_unique<TestWindow>("Alpha"));
  const xcb_window_t window = windows.back()->window();
  ASSERT_NE(window, XCB_NONE);
  auto mover = std::make_shared<platform::x11::X11WindowMover>(desktop->connection(), dispatch);
  platform::x11::X11WindowElement element(window, mover);
  // As the window mover writes a frame: size, position, size. Nothing frames the
  // window, so its frame is the client area itself.
  element.setSize({500, 300});
  element.setPosition({120, 80});
  element.setSize({500, 300});
  std::vector<int> client;
  EXPECT_TRUE(waitFor([&] {
    client = clientGeometry(window);
    return client == std::vector<int>{120, 80, 500, 300};
  })) << client[0]
      << "," << client[1] << " " << client[2] << "x" << client[3];
  auto position = element.position();
  auto size = element.size();
  ASSERT_TRUE(position && size);
  EXPECT_EQ(*position, (platform::Point{120, 80}));
  EXPECT_EQ(*size, (platform::Size{500, 300}));
}

TEST_F(X11NoWindowManagerTest, AWindowCommandSaysOnceThatNoWindowManagerRuns) {
  windows.push_back(std::make_unique<TestWindow>("Alpha"));
  ASSERT_NE(windows.back()->window(), XCB_NONE);
  // As the program runs a window command: on the front application, which nothing names
  // without a window manager.
  auto front = platform::services().workspace->frontmostApplication();
  ASSERT_EQ(front, nullptr);
  windows::WindowManager manager(windows::Displays{});
  for (int i = 0; i < 2; ++i) manager.perform(windows::WindowCommand::Case::leftHalf, front);
  ASSERT_EQ(logger.records.size(), 1u);
  EXPECT_THAT(logger.records[0].message, testing::HasSubstr("no window manager runs"));
}

TEST_F(X11NoWindowManagerTest, AWindowManagerThatEndsIsSaidOnceAndSoIsOneThatComesBack) {
  windows.push_back(std::make_unique<TestWindow>("Alpha"));
  const xcb_window_t window = windows.back()->window();
  const platform::ProcessID pid = windows.back()->pid();
  ASSERT_NE(window, XCB_NONE);
  auto* screens = platform::services().screens;
  ASSERT_TRUE(screens);
  const auto primary = screens->mainScreen();
  ASSERT_TRUE(primary);
  const windows::Screen screen{primary->displayNumber, primary->frame, primary->visibleFrame};
  windows::WindowManager manager(
      windows::Displays{[screen] { return windows::ScreenList{screen}; }, {}});
  auto* workspace = platform::services().workspace;
  // As the program runs a window command: on the application in front at that moment.
  auto command = [&](windows::WindowCommand::Case which) {
    manager.perform(which, workspace->frontmostApplication());
  };
  auto said = [&](std::string_view text) {
    return std::count_if(logger.records.begin(), logger.records.end(),
                         [&](const platform::sim::LogRecord& r) {
                           return r.message.find(text) != std::string::npos;
                         });
  };
  const std::string_view none = "no window manager runs on this display";
  const std::string_view again = "a window manager runs on this display again";
  const int width = static_cast<int>(primary->frame.width());
  const int height = static_cast<int>(primary->frame.height());
  std::vector<int> client;
  // The window takes the command's half: nothing frames it.
  auto takes = [&](bool left) {
    const std::vector<int> half{left ? 0 : width / 2, 0, width / 2, height};
    return waitFor([&] { return (client = clientGeometry(window)) == half; });
  };

  // How each window manager ends; the last one stays.
  enum class Ending { killed, inOrder, stays };
  int times = 0;
  for (Ending ending : {Ending::killed, Ending::inOrder, Ending::stays}) {
    SCOPED_TRACE(times);
    StandInWindowManager standIn(window);
    ASSERT_TRUE(waitFor([&] {
      auto front = workspace->frontmostApplication();
      return front && front->processIdentifier() == pid;
    })) << "the workspace did not take in the window manager's active window";
    // Left, then right, then left: each time the window goes elsewhere.
    const bool left = times % 2 == 0;
    command(left ? windows::WindowCommand::Case::leftHalf
                 : windows::WindowCommand::Case::rightHalf);
    EXPECT_TRUE(takes(left)) << client[0] << "," << client[1] << " " << client[2] << "x"
                             << client[3];
    EXPECT_EQ(said(none), times);
    EXPECT_EQ(said(again), times);
    if (ending == Ending::stays) break;

    if (ending == Ending::inOrder) standIn.takeCheckOff();
    standIn.end();
    ++times;
    // What it left on the root still names the window in front; a person tries twice.
    command(windows::WindowCommand::Case::maximize);
    command(windows::WindowCommand::Case::maximize);
    EXPECT_EQ(said(none), times);
    EXPECT_EQ(said(again), times - 1);
  }
  EXPECT_EQ(times, 2);
  EXPECT_EQ(logger.records.size(), 4u);
}

}  // namespace
}  // namespace orlune::x11test
