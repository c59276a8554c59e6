#include <gmock/gmock.h>

#include <QApplication>
#include <cstdlib>

#include "platform/ui/qt_startup.h"

int main(int argc, char** argv) {
  // The program's windows are drawn offscreen on the simulated desktop.
  orlune::platform::qt::prepareOffscreenApplication();
  QApplication app(argc, argv);
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
