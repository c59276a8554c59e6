// One keystroke in the launcher's search field, from the key event to the new rows laid
// out (and, in the second benchmark, the card drawn), with 1,000 and 10,000
// applications among the candidates. The keystrokes type "visual s" and erase it again.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <random>

#include "app/defaults.h"
#include "clipboard/clipboard_history_store.h"
#include "launcher/app_catalog.h"
#include "launcher/launcher_engine.h"
#include "launcher/ui/launcher_result_list.h"
#include "launcher/ui/launcher_search_field.h"
#include "launcher/ui/launcher_view.h"
#include "platform/sim/sim_desktop.h"
#include "platform/ui/qt_startup.h"
#include "snippets/snippet_store.h"

namespace {

using namespace orlune;

void ensureApplication() {
  if (QApplication::instance()) return;
  platform::qt::prepareOffscreenApplication();
  static int argc = 1;
  static char name[] = "orlune_bench";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
}

const std::vector<std::string> words{
    "Visual", "Studio", "Code",     "Mail",     "Notes",    "Photo",    "Editor",   "Pro",
    "Music",  "Terminal", "Calendar", "Preview", "Files",   "Maps",     "Books",    "News",
    "Weather", "Clock", "Reminder", "Console",  "Activity", "Monitor",  "Disk",     "Utility",
    "Font",   "Color",  "Sync",     "Capture",  "Screen",   "Sharing",  "Remote",   "Desktop",
    "Cloud",  "Drive",  "Office",   "Word",     "Player",   "Recorder", "Converter", "Manager"};

struct Setup {
  platform::sim::SimDesktop desktop;
  std::unique_ptr<clipboard::ClipboardHistoryStore> clipboard;
  std::unique_ptr<snippets::SnippetStore> snippets;
  std::unique_ptr<launcher::AppCatalog> catalog;
  std::unique_ptr<launcher::LauncherEngine> engine;
  std::unique_ptr<launcher::ui::LauncherView> view;

  explicit Setup(int apps) {
    ensureApplication();
    desktop.install();
    settings::registerCmdTabDefaults();
    std::mt19937 random(11);
    std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
    for (int i = 0; i < apps; ++i) {
      std::string name = words[pick(random)];
      if (i % 3 != 0) name += " " + words[pick(random)];
      if (i % 7 == 0) name += " " + std::to_string(i % 24);
      desktop.files.installApplication(name, "com.example.app" + std::to_string(i), "/Applications");
    }
    clipboard = std::make_unique<clipboard::ClipboardHistoryStore>(std::filesystem::path());
    snippets = std::make_unique<snippets::SnippetStore>(desktop.defaults);
    catalog = std::make_unique<launcher::AppCatalog>();
    engine = std::make_unique<launcher::LauncherEngine>(*catalog, *clipboard, *snippets);
    view = std::make_unique<launcher::ui::LauncherView>(*engine, [] {}, [] {});
    engine->prepareForShow();
    view->show();
    desktop.dispatch.runUntilIdle();
  }

  // One key into the field, then whatever layout it left pending.
  void keystroke(std::size_t k) {
    static const std::string typed = "visual s";
    const bool typing = k < typed.size();
    const QString text = typing ? QString(QChar(typed[k])) : QString();
    QKeyEvent press(QEvent::KeyPress, typing ? Qt::Key_unknown : Qt::Key_Backspace,
                    Qt::NoModifier, typing ? text : QString());
    QCoreApplication::sendEvent(view->field(), &press);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    view->resize(view->width(), view->fittingHeight());
  }
};

void BM_KeystrokeToRowsLaidOut(benchmark::State& state) {
  Setup setup(static_cast<int>(state.range(0)));
  std::size_t k = 0;
  for (auto _ : state) {
    setup.keystroke(k);
    k = (k + 1) % 16;
    benchmark::DoNotOptimize(setup.view->resultList()->rowCount());
  }
}
BENCHMARK(BM_KeystrokeToRowsLaidOut)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_KeystrokeToCardDrawn(benchmark::State& state) {
  Setup setup(static_cast<int>(state.range(0)));
  QImage frame(640 * 2, 420 * 2, QImage::Format_ARGB32_Premultiplied);
  frame.setDevicePixelRatio(2);
  std::size_t k = 0;
  for (auto _ : state) {
    setup.keystroke(k);
    k = (k + 1) % 16;
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    setup.view->render(&painter);
  }
}
BENCHMARK(BM_KeystrokeToCardDrawn)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
