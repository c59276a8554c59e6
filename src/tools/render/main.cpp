// Writes a PNG of the switcher panel as the program shows it on the simulated desktop:
// N applications, the switch opened with one step forward (or a chosen selection).

#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "platform/sim/sim_desktop.h"
#include "platform/ui/qt_startup.h"
#include "switcher/switcher_engine.h"
#include "switcher/ui/switcher_panel_controller.h"

namespace {

const std::vector<std::string> names = {"Mail",
                                        "Notes",
                                        "Calendar",
                                        "Terminal",
                                        "Photos",
                                        "Music",
                                        "Maps",
                                        "Files",
                                        "Calculator",
                                        "Weather",
                                        "Clock",
                                        "Books",
                                        "Chess",
                                        "Contacts",
                                        "Sketchpad",
                                        "Journal",
                                        "Recorder",
                                        "Translator",
                                        "Spreadsheet Editor With A Long Name"};

void usage() {
  std::cerr << "usage: orlune-render --entries N --out FILE.png [--select INDEX]\n";
}

}  // namespace

int main(int argc, char** argv) {
  int entries = -1;
  long select = -1;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--entries") == 0 && i + 1 < argc)
      entries = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
      out = argv[++i];
    else if (std::strcmp(argv[i], "--select") == 0 && i + 1 < argc)
      select = std::atol(argv[++i]);
    else {
      usage();
      return 2;
    }
  }
  if (entries < 1 || entries > static_cast<int>(names.size()) || out.empty()) {
    usage();
    return 2;
  }
  orlune::platform::qt::prepareOffscreenApplication();
  QApplication app(argc, argv);

  orlune::platform::sim::SimDesktop desktop;
  desktop.install();
  for (int i = 0; i < entries; ++i) {
    orlune::platform::sim::AppTraits traits;
    traits.name = names[static_cast<std::size_t>(i)];
    traits.bundleIdentifier = "org.example.app" + std::to_string(i);
    desktop.workspace.launch(traits);
  }
  desktop.dispatch.runUntilIdle();

  orlune::switcher::SwitcherEngine engine;
  orlune::switcher::ui::SwitcherPanelController panel(engine);
  engine.step(true);
  if (select >= 0) engine.select(select);
  desktop.dispatch.runUntilIdle();
  if (!panel.writePicture(out)) {
    std::cerr << "orlune-render: could not write " << out << "\n";
    return 1;
  }
  return 0;
}
