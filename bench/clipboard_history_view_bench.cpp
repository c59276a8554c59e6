// The launcher's clipboard history with a 5 MB text among 100 entries (a log copied
// from a terminal): showing the history (its rows found, laid out and the card drawn),
// and one keystroke in it, from the key event to the card drawn again. The keystrokes
// type "served" and erase it again; every prefix matches the large entry.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include "bench_fixtures.h"
#include "launcher/ui/launcher_result_list.h"
#include "launcher/ui/launcher_search_field.h"
#include "launcher/ui/launcher_view.h"

namespace {

using namespace orlune;

constexpr std::size_t largeEntryBytes = 5 << 20;

std::string logOf(std::size_t bytes) {
  std::string log;
  log.reserve(bytes + 128);
  for (int i = 0; log.size() < bytes; ++i)
    log += "2026-12-16 12:00:" + std::to_string(10 + i % 50) + ".123 INFO request " +
           std::to_string(i) + " Served in " + std::to_string(i % 97) + " ms\n";
  return log;
}

struct Setup : bench::LauncherSetup {
  std::unique_ptr<launcher::ui::LauncherView> view;
  QImage frame{640 * 2, 420 * 2, QImage::Format_ARGB32_Premultiplied};

  Setup() : LauncherSetup((bench::ensureApplication(), 100), 0) {
    platform::sim::AppTraits traits;
    traits.name = "Terminal";
    auto app = desktop.workspace.launch(traits);
    for (int i = 0; i < 99; ++i) {
      desktop.pasteboard.copyText(*app, "copied line " + std::to_string(i));
      clipboard->pollPasteboard();
    }
    desktop.pasteboard.copyText(*app, logOf(largeEntryBytes));
    clipboard->pollPasteboard();
    desktop.dispatch.runUntilIdle();
    frame.setDevicePixelRatio(2);
    view = std::make_unique<launcher::ui::LauncherView>(
        *engine, [] {}, [] {});
    engine->prepareForShow();
    view->show();
    desktop.dispatch.runUntilIdle();
  }

  // What a change of the rows leaves to do: the layout, then the card drawn.
  void drawn() {
    desktop.dispatch.runUntilIdle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    view->resize(view->width(), view->fittingHeight());
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    view->render(&painter);
  }

  void keystroke(std::size_t k) {
    static const std::string typed = "served";
    const bool typing = k < typed.size();
    const QString text = typing ? QString(QChar(typed[k])) : QString();
    QKeyEvent press(QEvent::KeyPress, typing ? Qt::Key_unknown : Qt::Key_Backspace, Qt::NoModifier,
                    typing ? text : QString());
    QCoreApplication::sendEvent(view->field(), &press);
    drawn();
  }
};

void BM_ClipboardHistoryShownWithA5MBEntry(benchmark::State& state) {
  Setup setup;
  for (auto _ : state) {
    setup.engine->enterClipboardHistory();
    setup.drawn();
    state.PauseTiming();
    if (setup.view->resultList()->rowCount() != clipboard::ClipboardHistoryStore::maxEntries)
      state.SkipWithError("the history did not show every entry");
    setup.engine->exitSubmode();
    setup.drawn();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ClipboardHistoryShownWithA5MBEntry)->Unit(benchmark::kMillisecond);

void BM_ClipboardHistoryKeystrokeWithA5MBEntry(benchmark::State& state) {
  Setup setup;
  setup.engine->enterClipboardHistory();
  setup.drawn();
  std::size_t k = 0;
  for (auto _ : state) {
    setup.keystroke(k);
    k = (k + 1) % 12;
    benchmark::DoNotOptimize(setup.view->resultList()->rowCount());
  }
}
BENCHMARK(BM_ClipboardHistoryKeystrokeWithA5MBEntry)->Unit(benchmark::kMillisecond);

}  // namespace
