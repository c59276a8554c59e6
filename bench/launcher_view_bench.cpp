// One keystroke in the launcher's search field, from the key event to the new rows laid
// out (and, in the second benchmark, the card drawn), with 1,000 and 10,000
// applications among the candidates. The keystrokes type "visual s" and erase it again.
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

struct Setup : bench::LauncherSetup {
  std::unique_ptr<launcher::ui::LauncherView> view;

  explicit Setup(int apps) : LauncherSetup((bench::ensureApplication(), apps), 0) {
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
