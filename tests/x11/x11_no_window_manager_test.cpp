// The window services on an X server where no window manager runs.
#include <gmock/gmock.h>

#include "platform/sim/sim_feedback.h"
#include "windows/window_manager.h"
#include "x11_fixture.h"

namespace orlune::x11test {
namespace {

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

}  // namespace
}  // namespace orlune::x11test
