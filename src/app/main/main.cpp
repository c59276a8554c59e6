#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "app/program/program.h"
#include "platform/ui/qt_startup.h"

namespace {

void usage() {
  std::cerr << "usage: orlune --scenario FILE [--pictures DIR]\n"
               "Plays FILE on the simulated desktop and prints what the program did.\n";
}

}  // namespace

int main(int argc, char** argv) {
  orlune::program::ProgramOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--scenario") == 0 && i + 1 < argc) {
      options.scenarioPath = argv[++i];
    } else if (std::strcmp(argv[i], "--pictures") == 0 && i + 1 < argc) {
      options.picturesDir = argv[++i];
    } else {
      usage();
      return 2;
    }
  }
  if (options.scenarioPath.empty()) {
    usage();
    return 2;
  }
  // The program's windows are drawn offscreen on the simulated desktop.
  orlune::platform::qt::prepareOffscreenApplication();
  QApplication app(argc, argv);
  return orlune::program::runScenario(options, std::cout, std::cerr);
}
