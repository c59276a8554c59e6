// Writes a PNG of the switcher panel as the program shows it on the simulated desktop:
// N applications, the switch opened with one step forward (or a chosen selection).
// With --snippets, a PNG of the Snippets window over a library in its stored JSON form.
// With --launcher, a PNG of the launcher's card: results, empty, clipboard, searching or
// files.

#include <QApplication>
#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "app/defaults.h"
#include "clipboard/clipboard_history_store.h"
#include "launcher/app_catalog.h"
#include "launcher/launcher_engine.h"
#include "launcher/ui/launcher_view.h"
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
               " [--trigger RAW]\n"
               "       orlune-render --launcher results|empty|clipboard|searching|files"
               " --out FILE.png\n";
}

orlune::platform::Data encodedPicture(QImage image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return orlune::platform::Data(bytes.begin(), bytes.end());
}

// A small landscape: sky, sun and hills, to stand for a copied photo.
QImage landscape(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, height);
  sky.setColorAt(0, QColor(88, 148, 214));
  sky.setColorAt(1, QColor(236, 196, 150));
  p.fillRect(image.rect(), sky);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 226, 120));
  p.drawEllipse(QPointF(width * 0.7, height * 0.35), height * 0.12, height * 0.12);
  p.setBrush(QColor(66, 122, 80));
  p.drawEllipse(QPointF(width * 0.25, height * 1.1), width * 0.55, height * 0.5);
  p.setBrush(QColor(48, 98, 66));
  p.drawEllipse(QPointF(width * 0.85, height * 1.15), width * 0.5, height * 0.45);
  return image;
}

// The launcher's card over an engine filled with the rows a person would see.
int renderLauncher(int argc, char** argv) {
  std::string scene, out;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    if (option == "--launcher")
      scene = argv[i + 1];
    else if (option == "--out")
      out = argv[i + 1];
    else
      return usage(), 2;
  }
  const std::vector<std::string> scenes{"results", "empty", "clipboard", "searching", "files"};
  if (argc % 2 == 0 || out.empty() ||
      std::find(scenes.begin(), scenes.end(), scene) == scenes.end())
    return usage(), 2;

  using namespace orlune;
  platform::qt::prepareOffscreenApplication();
  QApplication app(argc, argv);
  platform::sim::SimDesktop desktop;
  desktop.install();
  settings::registerCmdTabDefaults();
  for (const char* name : {"Terminal", "Notes", "Calendar", "Mail", "Maps", "Photos",
                           "Text Editor", "System Monitor", "Music"}) {
    std::string id = std::string("org.example.") + name;
    std::erase(id, ' ');
    desktop.files.installApplication(name, id, "/Applications");
  }
  snippets::SnippetStore snippetStore(desktop.defaults);
  snippetStore.add("Meeting notes template", "meet",
                   {snippets::SnippetContentBlock::text("Agenda:\nDecisions:\nNext steps:")});
  snippetStore.add("Signature with logo", "sig",
                   {snippets::SnippetContentBlock::image(
                        {encodedPicture(landscape(64, 48)), "public.png", "logo.png"}),
                    snippets::SnippetContentBlock::text("Best regards")});
  // In the simulated desktop's own private folder, which goes with it.
  clipboard::ClipboardHistoryStore clipboard;
  auto source = desktop.workspace.launch(platform::sim::AppTraits{"Notes", "org.example.Notes", std::nullopt});
  desktop.pasteboard.copyText(*source, "git rebase --interactive origin/main");
  clipboard.pollPasteboard();
  desktop.pasteboard.copyImage(*source, encodedPicture(landscape(320, 200)));
  clipboard.pollPasteboard();
  desktop.dispatch.runUntilIdle();
  desktop.pasteboard.copyText(*source, "Dear team,\nthe release moves to Thursday.");
  clipboard.pollPasteboard();
  desktop.pasteboard.copyText(*source, "   ");
  clipboard.pollPasteboard();
  desktop.pasteboard.copyText(*source, "https://example.org/reports/2026/q4/summary");
  clipboard.pollPasteboard();
  desktop.dispatch.runUntilIdle();

  launcher::AppCatalog catalog;
  launcher::LauncherEngine engine(catalog, clipboard, snippetStore);
  launcher::ui::LauncherView view(engine, [] {}, [] {});
  engine.prepareForShow();
  if (scene == "results") {
    engine.query = "te";
  } else if (scene == "empty") {
    // Only a clipboard search can come up empty: the main list always offers the web.
    engine.enterClipboardHistory();
    engine.query = "invoice 4471";
  } else if (scene == "clipboard") {
    engine.enterClipboardHistory();
    engine.selection = 1;
  } else if (scene == "searching") {
    // The picture is taken before the search answers.
    engine.enterFileSearch("quarterly report");
  } else if (scene == "files") {
    for (const char* path :
         {"/home/ada/Documents/Reports/2026/quarterly-report-final-revised-for-the-board.pdf",
          "/home/ada/Documents/Reports/2026/Q4/report-draft.odt",
          "/home/ada/Projects/orbit/docs/design/architecture/decisions/2026/accepted/storage/"
          "replication/cross-region/failover/report.md"})
      desktop.fileIndex.add(path, "");
    desktop.fileIndex.installSearchTool(desktop.processes);
    engine.enterFileSearch("report");
    desktop.dispatch.runUntilIdle();
    engine.selection = 1;
  }
  if (scene != "searching") desktop.dispatch.runUntilIdle();
  if (!view.writePicture(out)) {
    std::cerr << "orlune-render: could not write " << out << "\n";
    return 1;
  }
  return 0;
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
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--launcher") == 0) return renderLauncher(argc, argv);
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
