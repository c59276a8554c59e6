// A 1 MB text snippet in the Snippets window, as the main thread pays for it: selecting
// it, one keystroke in its text and saving it. Each step includes the layout and the
// painting it leaves pending, as the window would show it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocument>

#include "platform/sim/sim_desktop.h"
#include "bench_fixtures.h"
#include "snippets/snippet_store.h"
#include "snippets/ui/inline_image_text_view.h"
#include "snippets/ui/rich_snippet_editor.h"
#include "snippets/ui/snippets_view.h"

namespace {

using namespace orlune;
using snippets::SnippetContentBlock;

// About 1 MB of prose in lines of some 70 characters.
std::string megabyteOfText() {
  static const char* words[] = {"the",   "snippet", "holds",  "a",      "long",  "letter",
                                "with",  "many",    "lines",  "of",     "plain", "words",
                                "typed", "once",    "and",    "pasted", "often", "again"};
  std::string text;
  text.reserve(1'000'100);
  std::size_t line = 0, i = 0;
  while (text.size() < 1'000'000) {
    const char* word = words[(i * 7 + i / 5) % std::size(words)];
    ++i;
    text += word;
    line += std::strlen(word);
    if (line > 70) {
      text += '\n';
      line = 0;
    } else {
      text += ' ';
      ++line;
    }
  }
  return text;
}

// Whatever the step left pending: layouts, and the window painted as it would show.
void settle(QWidget& view) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QCoreApplication::sendPostedEvents();
  view.repaint();
}

// What the editor's layout does on later turns of the event loop after a text is loaded,
// all at once: the keystrokes below are those of a window that has settled.
void finishLayout(snippets::ui::SnippetsView& view) {
  QTextDocument* document = view.editor()->textView()->document();
  document->documentLayout()->blockBoundingRect(document->lastBlock());
}

struct LargeSnippetWindow {
  platform::sim::SimDesktop desktop;
  std::unique_ptr<snippets::SnippetStore> store;
  std::unique_ptr<snippets::ui::SnippetsView> view;
  platform::Uuid small, large;

  LargeSnippetWindow() {
    bench::ensureApplication();
    desktop.install();
    store = std::make_unique<snippets::SnippetStore>(desktop.defaults);
    store->add("Short", "short", {SnippetContentBlock::text("A short one")});
    store->add("Large", "large", {SnippetContentBlock::text(megabyteOfText())});
    small = store->snippets.get()[0].id();
    large = store->snippets.get()[1].id();
    view = std::make_unique<snippets::ui::SnippetsView>(*store);
    view->show();
    settle(*view);
  }
  ~LargeSnippetWindow() {
    view.reset();
    desktop.dispatch.runUntilIdle();
  }

  // The large snippet selected, laid out and its text focused, as before typing in it.
  void editLarge() {
    view->select(large);
    settle(*view);
    finishLayout(*view);
    view->editor()->textView()->setFocus();
  }
  // Types a letter and, at the next call, erases it: the text keeps its size over a run.
  void typeOrErase() {
    QKeyEvent press(QEvent::KeyPress, typing_ ? 0 : Qt::Key_Backspace, Qt::NoModifier,
                    typing_ ? QStringLiteral("a") : QString());
    QApplication::sendEvent(view->editor()->textView(), &press);
    typing_ = !typing_;
    settle(*view);
  }

 private:
  bool typing_ = true;
};

void BM_LargeSnippetSelect(benchmark::State& state) {
  LargeSnippetWindow w;
  for (auto _ : state) {
    state.PauseTiming();
    w.view->select(w.small);
    settle(*w.view);
    state.ResumeTiming();
    w.view->select(w.large);
    settle(*w.view);
  }
}
BENCHMARK(BM_LargeSnippetSelect)->Unit(benchmark::kMillisecond);

void BM_LargeSnippetKeystroke(benchmark::State& state) {
  LargeSnippetWindow w;
  w.editLarge();
  for (auto _ : state) w.typeOrErase();
}
BENCHMARK(BM_LargeSnippetKeystroke)->Unit(benchmark::kMillisecond);

void BM_LargeSnippetSave(benchmark::State& state) {
  LargeSnippetWindow w;
  w.editLarge();
  for (auto _ : state) {
    state.PauseTiming();
    w.typeOrErase();
    state.ResumeTiming();
    w.view->save();
    settle(*w.view);
    // The encoding runs on the settings' save queue, off the main thread.
    state.PauseTiming();
    w.desktop.dispatch.runUntilIdle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LargeSnippetSave)->Unit(benchmark::kMillisecond);

}  // namespace
