#include <QApplication>
#include <gmock/gmock.h>

#include <cstdlib>

int main(int argc, char** argv) {
  // Views are drawn offscreen; nothing in the tests needs a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
