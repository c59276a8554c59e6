/*
 * Builds a RichSnippetEditor whose ContentBinding reads and writes the test's own bound list,
 * counting each write, and shows it at 400 by 300 with focus in its text view. Helpers find where
 * a character is drawn, write image bytes into a temporary folder, wrap file paths as URL mime
 * data and replay the enter, move and drop events of an outside drag on the viewport. makeEditor
 * must run before any helper that reaches the editor or its view.
 */
#pragma once
// A snippet editor bound to a content list of the test's own, shown offscreen.

#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <fstream>
#include <memory>

#include "snippets/image_fixtures.h"
#include "snippets/snippet_printers.h"
#include "snippets/ui/inline_image_text_view.h"
#include "snippets/ui/rich_snippet_editor.h"
#include "support/sim_fixture.h"
#include "support/temp_folder.h"

namespace orlune::snippets::ui {

class EditorTest : public orlune::testing::SimDesktopTest {
 protected:
  void makeEditor(SnippetContent initial = {}) {
    // bound is replaced before the editor is built, so the getter already returns the initial
    // content when the editor first reads it.
    bound = std::move(initial);
    editor = std::make_unique<RichSnippetEditor>(
        ContentBinding{[this]() -> const SnippetContent& { return bound; },
                       [this](SnippetContent c) {
                         // Only writes made by the editor are counted; tests that assign bound
                         // directly do not add to writes.
                         ++writes;
                         bound = std::move(c);
                       }});
    editor->resize(400, 300);
    editor->show();
    view()->setFocus();
  }
  InlineImageTextView* view() { return editor->textView(); }
  QWidget* viewport() { return view()->viewport(); }

  // Where the character at the index is drawn, in viewport coordinates.
  QPointF pointOfCharacter(int index) {
    QTextCursor c(view()->document());
    c.setPosition(index);
    QRect r = view()->cursorRect(c);
    // The cursor rect at an index is the caret just before that character, so two pixels right of
    // its left edge, at mid-height, falls on the character itself.
    return QPointF(r.left() + 2, r.center().y());
  }

  std::filesystem::path writeFile(const std::string& name, const platform::Data& bytes) {
    auto path = folder / name;
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete when the path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  static std::unique_ptr<QMimeData> files(const std::vector<std::filesystem::path>& paths) {
    auto mime = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const auto& p : paths)
      urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p.string())));
    mime->setUrls(urls);
    return mime;
  }

  struct DropResult {
    bool enterAccepted;
    Qt::DropAction enterAction;
    bool dropAccepted;
  };
  // Enter, move and drop at the point, as a drag from another application does.
  DropResult drop(const QMimeData& mime, QPointF at) {
    // Both copy and move are offered, so the view chooses the action; the drop tests expect it to
    // choose copy.
    const auto actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at.toPoint(), actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport(), &enter);
    QDragMoveEvent move(at.toPoint(), actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport(), &move);
    QDropEvent dropEvent(at, actions, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport(), &dropEvent);
    // The enter event tells whether the view would take the drag at all, separately from whether
    // the drop itself was accepted.
    return {enter.isAccepted(), enter.dropAction(), dropEvent.isAccepted()};
  }

  orlune::testing::TempFolder folder;
  SnippetContent bound;
  int writes = 0;
  std::unique_ptr<RichSnippetEditor> editor;
};

}  // namespace orlune::snippets::ui
