// A keystroke in the Snippets window's editor with the large library: the form is
// checked against the library and shown again; the list is neither copied nor laid out.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "bench_fixtures.h"
#include "large_library.h"
#include "platform/sim/sim_desktop.h"
#include "snippets/snippet_store.h"
#include "snippets/ui/inline_image_text_view.h"
#include "snippets/ui/rich_snippet_editor.h"
#include "snippets/ui/snippets_view.h"

namespace {

using namespace orlune;

void typeInto(QWidget* target, QChar c) {
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
  QApplication::sendEvent(target, &release);
  // Whatever layout the key left pending belongs to it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// `field`: 0 the rich-text editor, 1 the title field.
void BM_SnippetsWindowKeystroke(benchmark::State& state) {
  bench::ensureApplication();
  platform::sim::SimDesktop desktop;
  desktop.install();
  snippets::SnippetStore store(desktop.defaults);
  store.replaceAll(bench::largeLibrary());
  snippets::ui::SnippetsView view(store);
  view.resize(snippets::ui::SnippetsView::width, snippets::ui::SnippetsView::height);
  view.show();
  view.select(store.snippets.get()[500].id());
  desktop.dispatch.runUntilIdle();
  QWidget* target = state.range(0) == 0 ? static_cast<QWidget*>(view.editor()->textView())
                                        : static_cast<QWidget*>(view.titleField());
  target->setFocus();
  int typed = 0;
  for (auto _ : state) {
    // Typing and then erasing keeps the text from growing over the run.
    if (++typed % 2)
      typeInto(target, QChar('a'));
    else {
      QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
      QApplication::sendEvent(target, &back);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
  }
}
BENCHMARK(BM_SnippetsWindowKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
