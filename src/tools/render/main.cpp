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
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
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

// The count of these names is the most --entries allows; the last one is long.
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

void usage(std::ostream& out) {
  out << "usage: orlune-render --entries N --out FILE.png [--select INDEX]\n"
         "       orlune-render --snippets LIBRARY.json --out FILE.png [--select TITLE]"
         " [--trigger RAW]\n"
         "       orlune-render --launcher results|empty|clipboard|searching|files"
         " --out FILE.png\n"
         "       orlune-render --help\n";
}

// Says what is wrong with the arguments, then how they go; the exit status of a bad call.
int badArguments(const std::string& message) {
  // Exit status 2 marks a bad call, unlike status 1 for a failure to read or write.
  std::cerr << "orlune-render: " << message << "\n";
  usage(std::cerr);
  return 2;
}

// The "--option value" pairs of one way of calling, each option named once at most.
// Names the first argument that does not fit.
std::optional<std::map<std::string, std::string>> readOptions(
    int argc, char** argv, const std::vector<std::string>& known, std::string& problem) {
  // Every argument must be a known option followed by a value. "--entries 3 --out a.png" gives two
  // pairs, a trailing "--out" needs a value, and a value is taken as it stands even if it starts
  // with "--".
  std::map<std::string, std::string> options;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (std::find(known.begin(), known.end(), option) == known.end()) {
      problem = "unknown argument '" + option + "'";
      return std::nullopt;
    }
    if (i + 1 >= argc) {
      problem = "'" + option + "' needs a value";
      return std::nullopt;
    }
    if (!options.emplace(option, argv[++i]).second) {
      problem = "'" + option + "' is given twice";
      return std::nullopt;
    }
  }
  return options;
}

// A whole number in [low, high], or nothing.
std::optional<long> wholeNumber(const std::string& text, long low, long high) {
  long value = 0;
  // from_chars accepts no leading space or plus sign, and the end check rejects trailing text, so
  // "3x", " 3" and "" all give nothing.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

orlune::platform::Data encodedPicture(QImage image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Encodes the image as PNG into the in-memory buffer, whose bytes become the returned data.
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
  // The sky fill covers every pixel first, so none of the image's unset memory shows.
  p.fillRect(image.rect(), sky);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 226, 120));
  p.drawEllipse(QPointF(width * 0.7, height * 0.35), height * 0.12, height * 0.12);
  p.setBrush(QColor(66, 122, 80));
  // The hills are centred below the bottom edge, so only their tops show.
  p.drawEllipse(QPointF(width * 0.25, height * 1.1), width * 0.55, height * 0.5);
  p.setBrush(QColor(48, 98, 66));
  p.drawEllipse(QPointF(width * 0.85, height * 1.15), width * 0.5, height * 0.45);
  return image;
}

// The launcher's card over an engine filled with the rows a person would see.
int renderLauncher(int argc, char** argv) {
  std::string problem;
  auto options = readOptions(argc, argv, {"--launcher", "--out"}, problem);
  if (!options) return badArguments(problem);
  const std::vector<std::string> scenes{"results", "empty", "clipboard", "searching", "files"};
  // operator[] yields an empty string for an absent option; this mode is entered only when
  // --launcher is present.
  const std::string scene = (*options)["--launcher"];
  if (std::find(scenes.begin(), scenes.end(), scene) == scenes.end())
    return badArguments("'--launcher' draws results, empty, clipboard, searching or files, not '" +
                        scene + "'");
  const std::string out = (*options)["--out"];
  if (out.empty()) return badArguments("'--out FILE.png' is missing");

  using namespace orlune;
  // Prepared before QApplication is constructed, so the application starts without a display.
  platform::qt::prepareOffscreenApplication();
  QApplication app(argc, argv);
  platform::sim::SimDesktop desktop;
  // The simulated desktop is installed before the stores and engines that use it are made.
  desktop.install();
  settings::registerCmdTabDefaults();
  for (const char* name : {"Terminal", "Notes", "Calendar", "Mail", "Maps", "Photos",
                           "Text Editor", "System Monitor", "Music"}) {
    std::string id = std::string("org.example.") + name;
    // Spaces are dropped from the id: "Text Editor" becomes "org.example.TextEditor".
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
  // Notes is launched to be the app the copies below come from.
  auto source = desktop.workspace.launch(platform::sim::AppTraits{"Notes", "org.example.Notes", std::nullopt});
  desktop.pasteboard.copyText(*source, "git rebase --interactive origin/main");
  // Each copy is polled before the next one is made.
  clipboard.pollPasteboard();
  desktop.pasteboard.copyImage(*source, encodedPicture(landscape(320, 200)));
  clipboard.pollPasteboard();
  // Runs the work queued so far before the remaining copies are made.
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
  // Prepared before the query or mode is set, as for a real showing.
  engine.prepareForShow();
  if (scene == "results") {
    engine.query = "te";
  } else if (scene == "empty") {
    // Only a clipboard search can come up empty: the main list always offers the web.
    engine.enterClipboardHistory();
    engine.query = "invoice 4471";
  } else if (scene == "clipboard") {
    engine.enterClipboardHistory();
    // The second row is selected.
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
    // The search tool is installed after the index is filled, and the queue is drained so results
    // arrive before a row is selected.
    desktop.fileIndex.installSearchTool(desktop.processes);
    engine.enterFileSearch("report");
    desktop.dispatch.runUntilIdle();
    engine.selection = 1;
  }
  // Every scene except searching drains the queue, so its rows are in place before the picture.
  if (scene != "searching") desktop.dispatch.runUntilIdle();
  if (!view.writePicture(out)) {
    std::cerr << "orlune-render: could not write " << out << "\n";
    return 1;
  }
  return 0;
}

// The Snippets window over the library, with the snippet titled `select` in the form.
int renderSnippets(int argc, char** argv) {
  std::string problem;
  // Only these four options are accepted; absent ones read as empty strings below.
  auto options = readOptions(argc, argv, {"--snippets", "--out", "--select", "--trigger"}, problem);
  if (!options) return badArguments(problem);
  const std::string library = (*options)["--snippets"], out = (*options)["--out"],
                    select = (*options)["--select"], trigger = (*options)["--trigger"];
  if (library.empty()) return badArguments("'--snippets' needs a library file");
  if (out.empty()) return badArguments("'--out FILE.png' is missing");
  // The library is read before Qt starts, so a missing file fails without starting it.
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
  // Stored under the store's key before the store is made, so the store reads this library.
  desktop.defaults.set(orlune::snippets::SnippetStore::defaultsKey, std::move(bytes));
  if (!trigger.empty())
    desktop.defaults.set(orlune::settings::keys::snippetExpansionTrigger.key, trigger);
  orlune::snippets::SnippetStore store(desktop.defaults);
  orlune::snippets::ui::SnippetsView view(store);
  for (const auto& s : *store.snippets)
    if (s.title == select) view.select(s.id());
  // Drains queued work so the window reflects the selection before it is drawn.
  desktop.dispatch.runUntilIdle();
  // Drawn at scale 2.
  if (!view.picture(2).save(QString::fromStdString(out), "PNG")) {
    std::cerr << "orlune-render: could not write " << out << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // --help or -h anywhere wins over every other argument and exits with status 0.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      usage(std::cout);
      return 0;
    }
  }
  // --snippets is checked before --launcher; given both, snippets mode rejects --launcher as an
  // unknown argument.
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--snippets") == 0) return renderSnippets(argc, argv);
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--launcher") == 0) return renderLauncher(argc, argv);
  std::string problem;
  // With neither mode flag, the switcher is drawn.
  auto options = readOptions(argc, argv, {"--entries", "--out", "--select"}, problem);
  if (!options) return badArguments(problem);
  if (!options->contains("--entries")) return badArguments("'--entries N' is missing");
  // The 19 names bound --entries to 1..19.
  const long most = static_cast<long>(names.size());
  auto entries = wholeNumber((*options)["--entries"], 1, most);
  if (!entries)
    return badArguments("'--entries' takes a number from 1 to " + std::to_string(most) + ", not '" +
                        (*options)["--entries"] + "'");
  // -1 means no --select: the selection stays where one step forward put it.
  long select = -1;
  if (options->contains("--select")) {
    // With --entries 5, --select takes 0 to 4.
    auto chosen = wholeNumber((*options)["--select"], 0, *entries - 1);
    if (!chosen)
      return badArguments("'--select' takes an index from 0 to " + std::to_string(*entries - 1) +
                          ", not '" + (*options)["--select"] + "'");
    select = *chosen;
  }
  const std::string out = (*options)["--out"];
  if (out.empty()) return badArguments("'--out FILE.png' is missing");
  orlune::platform::qt::prepareOffscreenApplication();
  QApplication app(argc, argv);

  orlune::platform::sim::SimDesktop desktop;
  desktop.install();
  for (long i = 0; i < *entries; ++i) {
    orlune::platform::sim::AppTraits traits;
    traits.name = names[static_cast<std::size_t>(i)];
    // Ids run org.example.app0, org.example.app1 and so on.
    traits.bundleIdentifier = "org.example.app" + std::to_string(i);
    desktop.workspace.launch(traits);
  }
  // The launches settle before the engine is made.
  desktop.dispatch.runUntilIdle();

  orlune::switcher::SwitcherEngine engine;
  orlune::switcher::ui::SwitcherPanelController panel(engine);
  // One step forward opens the switch.
  engine.step(true);
  if (select >= 0) engine.select(select);
  // The controller shows the panel only on a later turn of the queue, so this drain is what makes
  // it visible to writePicture.
  desktop.dispatch.runUntilIdle();
  // False when the panel is not visible or the file cannot be written.
  if (!panel.writePicture(out)) {
    std::cerr << "orlune-render: could not write " << out << "\n";
    return 1;
  }
  return 0;
}
