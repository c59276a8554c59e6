// The tests of the X11 services run in a Qt application on the X server of $DISPLAY,
// which the test command starts with a window manager (tests/live/with_window_manager.sh).
#include <gmock/gmock.h>

#include <QApplication>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  // Listing the tests needs no X server.
  if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
