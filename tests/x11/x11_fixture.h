#pragma once
// The X11 services of the program over Qt's own connection, with test windows of
// their own processes (orlune-test-window) and a second, raw connection that plays
// another client. Every wait is bounded and spins the event loop.

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <QProcess>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/linux_workspace.h"
#include "platform/linux/qt_dispatch.h"
#include "platform/services.h"
#include "platform/ui/qt_screens.h"
#include "platform/us_keyboard_layout.h"
#include "platform/x11/x11_desktop.h"

namespace orlune::x11test {

// How long any one thing may take to happen.
inline constexpr int waitMilliseconds = 10000;

// Spins the event loop until the condition holds or the wait runs out.
bool waitFor(const std::function<bool()>& condition, int milliseconds = waitMilliseconds);

// One test window in its own process.
class TestWindow {
 public:
  // Qt's own options (such as "-name INSTANCE") follow the name.
  explicit TestWindow(const QString& name, const QStringList& qtOptions = {});
  ~TestWindow();
  xcb_window_t window() const { return window_; }
  // Also once the process has ended.
  platform::ProcessID pid() const { return pid_; }
  // The lines the window printed so far.
  QStringList lines();
  bool isRunning() const { return process_.state() != QProcess::NotRunning; }
  void kill();

 private:
  QProcess process_;
  xcb_window_t window_ = XCB_NONE;
  platform::ProcessID pid_ = 0;
  QString buffered_;
};

// A panel along the top edge from x, as a desktop's bar: a dock window with a strut
// over that stretch of the edge.
class Panel {
 public:
  Panel(xcb_connection_t* c, xcb_ewmh_connection_t& ewmh, xcb_window_t root, int x, int width,
        int height);
  ~Panel();
  Panel(const Panel&) = delete;
  Panel& operator=(const Panel&) = delete;

 private:
  xcb_connection_t* c_;
  xcb_window_t window_;
};

class X11Test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts a window and waits until the window manager lists it.
  std::unique_ptr<TestWindow> startWindow(const QString& name, const QStringList& qtOptions = {});
  // Asks the window manager to activate the window and waits until it is active.
  bool activate(xcb_window_t window);
  xcb_window_t activeWindow();
  bool listed(xcb_window_t window);
  // Lets go of every key held down on the server and waits until every event the server
  // sent this program so far has passed its event filters: what another test typed or
  // posted cannot spill into this one.
  bool settleKeyboard();
  // The key the other client types a key symbol with; 0 where its keyboard has none.
  xcb_keycode_t keyCodeOf(xcb_keysym_t symbol);
  // Runs a program (xdotool, xwininfo) and answers its standard output.
  static QString run(const QString& program, const QStringList& arguments);
  // The client area of a window as xwininfo reports it: x, y, width, height.
  static std::vector<int> clientGeometry(xcb_window_t window);

  platform::Services previous_;
  platform::linux_platform::QtDispatch dispatch;
  platform::linux_desktop::LinuxWorkspace own{dispatch};
  platform::qt::QtScreens qtScreens;
  platform::UsKeyboardLayout layout;
  std::unique_ptr<platform::x11::X11Desktop> desktop;
  // Another client of the same server.
  xcb_connection_t* other = nullptr;
  std::vector<std::unique_ptr<TestWindow>> windows;
};

}  // namespace orlune::x11test
