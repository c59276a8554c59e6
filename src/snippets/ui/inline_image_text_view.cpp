/*
 * A QTextEdit that takes images as well as text. Drops and pastes that carry supported images
 * become image blocks through insertImages. Other pasted content is converted to snippet content
 * and inserted again in the view's readable format. Drags with images are accepted as copies, and
 * dropEvent moves the caret to insertionIndex of the drop point before inserting. HTML pastes go
 * through a scratch document that resolves resources from the editor's own document.
 */
#include "snippets/ui/inline_image_text_view.h"

#include <QAbstractTextDocumentLayout>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include "snippets/image_drop.h"
#include "snippets/rich_text.h"

namespace orlune::snippets::ui {
namespace {

// A scratch document for pasted rich text that finds the images of the editor's own
// document, so an image copied within the editor keeps its file.
class BorrowingDocument final : public QTextDocument {
 public:
  // Holds only a reference, so it must not outlive the owner; it is made on the stack for one
  // paste.
  explicit BorrowingDocument(const QTextDocument& owner) : owner_(owner) {}

 protected:
  // Each resource the pasted fragment names is looked up in the owner document, so an image copied
  // from this editor loads again.
  QVariant loadResource(int type, const QUrl& name) override { return owner_.resource(type, name); }

 private:
  const QTextDocument& owner_;
};

}  // namespace

InlineImageTextView::InlineImageTextView(QWidget* parent) : QTextEdit(parent) {
  setAcceptRichText(true);
  setAcceptDrops(true);
}

void InlineImageTextView::keyPressEvent(QKeyEvent* event) {
  const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
  if (tab && (event->modifiers() & Qt::ControlModifier)) {
    // Shift+Tab arrives as Backtab, so either that key or the Shift modifier means backwards.
    const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
    // The text edit's own refuses to move while Tab types.
    QWidget::focusNextPrevChild(!back);
    return;
  }
  QTextEdit::keyPressEvent(event);
}

QTextCharFormat InlineImageTextView::readableFormat() const {
  QTextCharFormat format;
  format.setFont(font());
  format.setForeground(palette().color(QPalette::Text));
  return format;
}

int InlineImageTextView::insertionIndex(QPointF viewportPoint) const {
  const QTextDocument* doc = document();
  // An empty document has only one place to insert.
  if (doc->isEmpty()) return 0;
  // Viewport points are shifted by the scroll offsets into document coordinates, which the block
  // rectangles use.
  QPointF point =
      viewportPoint + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
  auto* layout = doc->documentLayout();
  QTextBlock block = doc->begin();
  // Picks the first block whose bottom lies below the point; a point below every block ends on the
  // last block, assigned on the final pass.
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    block = b;
    if (point.y() < layout->blockBoundingRect(b).bottom()) break;
  }
  QTextLayout* lines = block.layout();
  // A block not laid out yet has no lines, so the drop goes at its start.
  if (!lines || lines->lineCount() == 0) return block.position();
  QPointF inBlock = point - layout->blockBoundingRect(block).topLeft();
  QTextLine line = lines->lineAt(0);
  // The same search over the block's lines; a point below the last line takes that line.
  for (int i = 0; i < lines->lineCount(); ++i) {
    line = lines->lineAt(i);
    if (inBlock.y() < line.rect().bottom()) break;
  }
  // xToCursor gives a position within the block, so the block's start is added: a block at 40 with
  // the point over its fourth character gives 43.
  return block.position() + line.xToCursor(inBlock.x(), QTextLine::CursorOnCharacter);
}

void InlineImageTextView::insertImages(const std::vector<SnippetImagePayload>& payloads) {
  if (isReadOnly() || payloads.empty()) return;
  SnippetContent content;
  for (const auto& payload : payloads) {
    // Separators go only between images: three payloads become image, line feed, image, line feed,
    // image.
    if (!content.empty()) content.push_back(SnippetContentBlock::text("\n"));
    content.push_back(SnippetContentBlock::image(payload));
  }
  QTextCursor cursor = textCursor();
  // One edit block, so a single undo takes back both the removed selection and the images.
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  // Images that cannot be decoded are left out here, while pasted rich text keeps them as
  // placeholders.
  insertContent(cursor, content, UndecodableImages::leaveOut, readableFormat());
  cursor.endEditBlock();
  cursor.clearSelection();
  setTextCursor(cursor);
}

void InlineImageTextView::dragEnterEvent(QDragEnterEvent* event) {
  // Drags with no supported image keep the text edit's own handling.
  if (!hasSupportedImage(*event->mimeData())) return QTextEdit::dragEnterEvent(event);
  // A copy, so the drag's source keeps its data.
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void InlineImageTextView::dragMoveEvent(QDragMoveEvent* event) {
  if (!hasSupportedImage(*event->mimeData())) return QTextEdit::dragMoveEvent(event);
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void InlineImageTextView::dropEvent(QDropEvent* event) {
  auto payloads = imagePayloads(*event->mimeData());
  // A drag that looked like an image but holds none readable is the text view's.
  if (payloads.empty()) return QTextEdit::dropEvent(event);
  QTextCursor cursor = textCursor();
  // Setting the position also clears any selection, so insertImages inserts at the drop point
  // instead of replacing selected text.
  cursor.setPosition(insertionIndex(event->position()));
  setTextCursor(cursor);
  insertImages(payloads);
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

bool InlineImageTextView::canInsertFromMimeData(const QMimeData* source) const {
  // Image data counts as pasteable even where the base class would refuse it.
  return hasSupportedImage(*source) || QTextEdit::canInsertFromMimeData(source);
}

void InlineImageTextView::insertFromMimeData(const QMimeData* source) {
  if (isReadOnly()) return;
  // Images win: data that holds both an image and HTML is pasted as images.
  if (auto payloads = imagePayloads(*source); !payloads.empty()) return insertImages(payloads);
  // Only characters and images are kept: pasted text takes the editor's own look.
  SnippetContent content;
  if (source->hasHtml()) {
    BorrowingDocument scratch(*document());
    QTextCursor(&scratch).insertFragment(QTextDocumentFragment::fromHtml(source->html(), &scratch));
    content = contentFrom(scratch);
  } else if (source->hasText()) {
    // Plain text becomes a single text block.
    content = {SnippetContentBlock::text(source->text().toStdString())};
  } else {
    return;
  }
  QTextCursor cursor = textCursor();
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  insertContent(cursor, content, UndecodableImages::keepAsPlaceholders, readableFormat());
  cursor.endEditBlock();
  setTextCursor(cursor);
  // A long paste can end below the visible area, so the caret is scrolled into view.
  ensureCursorVisible();
}

}  // namespace orlune::snippets::ui
