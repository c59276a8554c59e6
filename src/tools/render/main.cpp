// Writes a PNG of the switcher panel as the program shows it on the simulated desktop:
// N applications, the switch opened with one step forward (or a chosen selection).
// With --snippets, a PNG of the Snippets window over a library in its stored JSON form.

#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "app/defaults.h"
#include "platform/defaults.h"
#include "platform/sim/sim_desktop.h"
#include "snippets/snippet_store.h"
#include "snippets/ui/snippets_view.h"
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
  std::cerr << "usage: orlune-render --entries N --out FILE.png [--select INDEX]\n"
               "       orlune-render --snippets LIBRARY.json --out FILE.png [--select TITLE]"
               " [--trigger RAW]\n";
}

// The Snippets window over the library, with the snippet titled `select` in the form.
int renderSnippets(int argc, char** argv) {
  std::string library, out, select, trigger;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    if (option == "--snippets")
      library = argv[i + 1];
    else if (option == "--out")
      out = argv[i + 1];
    else if (option == "--select")
      select = argv[i + 1];
    else if (option == "--trigger")
      trigger = argv[i + 1];
    else
      return usage(), 2;
  }
  if (argc % 2 == 0 || library.empty() || out.empty()) return usage(), 2;
  std::ifstream in(library, std::ios::binary);
  if (!in) {
    std::cerr << "orlune-render: cannot read " << library << "\n";
    return 1;
  }
  orlune::platform::Data bytes{std::istreambuf_iterator<char>(in), {}};

  orlune::platform::qt::prepareOffscreenApplication();
  QApplication app(argc, argv);
  orlune::platform::sim::SimDesktop desktop;
  desktop.install();
  orlune::settings::registerCmdTabDefaults();
  desktop.defaults.set(orlune::snippets::SnippetStore::defaultsKey, std::move(bytes));
  if (!trigger.empty())
    desktop.defaults.set(orlune::settings::keys::snippetExpansionTrigger.key, trigger);
  orlune::snippets::SnippetStore store(desktop.defaults);
  orlune::snippets::ui::SnippetsView view(store);
  for (const auto& s : *store.snippets)
    if (s.title == select) view.select(s.id());
  desktop.dispatch.runUntilIdle();
  if (!view.picture(2).save(QString::fromStdString(out), "PNG")) {
    std::cerr << "orlune-render: could not write " << out << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--snippets") == 0) return renderSnippets(argc, argv);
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
