#pragma once
// The snippet editor's text view: text and inline images, in the editor's own font and
// colour whatever is pasted or dropped, and images dropped where they fall.

#include <QTextEdit>
#include <vector>

#include "snippets/snippet.h"

namespace orlune::snippets::ui {

class InlineImageTextView : public QTextEdit {
  Q_OBJECT

 public:
  explicit InlineImageTextView(QWidget* parent = nullptr);

  // The character index (UTF-16) before which a drop at this point of the viewport goes:
  // the character under the point, or the nearest one on the nearest line; the end of a
  // line when the point lies beyond it.
  int insertionIndex(QPointF viewportPoint) const;
  // Replaces the selection with the images, one line feed between two, and leaves the
  // caret after them. Nothing happens in a read-only view.
  void insertImages(const std::vector<SnippetImagePayload>& payloads);
  // What text inserted by the view is given: the editor's font and label colour.
  QTextCharFormat readableFormat() const;

 protected:
  // Tab types a tab, as in any text editor; Ctrl+Tab (Ctrl+Shift+Tab back) leaves.
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
};

}  // namespace orlune::snippets::ui
