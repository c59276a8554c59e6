#include "snippets/ui/rich_snippet_editor.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include "snippets/image_drop.h"
#include "snippets/rich_text.h"
#include "snippets/ui/inline_image_text_view.h"

namespace orlune::snippets::ui {

RichSnippetEditor::RichSnippetEditor(ContentBinding content, QWidget* parent)
    : QWidget(parent), coordinator_(std::move(content)), textView_(new InlineImageTextView(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(textView_);

  textView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  textView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  textView_->setFrameShape(QFrame::StyledPanel);
  textView_->setLineWrapMode(QTextEdit::WidgetWidth);
  textView_->document()->setDocumentMargin(8);
  textView_->setUndoRedoEnabled(true);
  textView_->setFont(QApplication::font());
  textView_->setAutoFillBackground(true);
  // The thin scroll bar lies on the text's background, not on the window's.
  textView_->setBackgroundRole(QPalette::Base);
  textView_->viewport()->setBackgroundRole(QPalette::Base);

  coordinator_.textView = textView_;
  coordinator_.apply(coordinator_.content.get(), *textView_);
  connect(textView_, &QTextEdit::textChanged, this,
          [this] { coordinator_.textDidChange(*textView_); });
}

RichSnippetEditor::~RichSnippetEditor() = default;

void RichSnippetEditor::syncWithBinding() {
  if (coordinator_.lastContent != coordinator_.content.get())
    coordinator_.apply(coordinator_.content.get(), *textView_);
}

void RichSnippetEditor::Coordinator::apply(const SnippetContent& list, InlineImageTextView& view) {
  isApplying = true;
  SnippetContent shown = list;  // the list may be the binding's own, which a write replaces
  QTextDocument* document = view.document();
  // Another snippet's text is not this one's undo history. Without one, and as one edit,
  // a long text goes in without an undo step and a layout pass for each of its lines.
  // Cleared inside the edit, the whole text is one new document to the layout, which
  // it lays out a part at a time on later turns instead of at once.
  document->setUndoRedoEnabled(false);
  QTextCursor cursor(document);
  cursor.beginEditBlock();
  document->clear();
  insertContent(cursor, shown, UndecodableImages::keepAsPlaceholders, view.readableFormat());
  cursor.endEditBlock();
  // The view's caret, at the start of the empty text, moved to the end with the insertion.
  // Setting it again would scroll to it, which lays out the whole text first.
  applyReadableTextAttributes(view);
  document->setUndoRedoEnabled(true);
  lastContent = std::move(shown);
  isApplying = false;
}

void RichSnippetEditor::Coordinator::applyReadableTextAttributes(InlineImageTextView& view) {
  const QTextCharFormat readable = view.readableFormat();
  const QFont font = readable.font();
  const QColor colour = readable.foreground().color();
  QTextDocument* document = view.document();
  QTextCursor cursor(document);
  bool joined = false;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      QTextFragment fragment = it.fragment();
      QTextCharFormat format = fragment.charFormat();
      if (format.isImageFormat()) continue;
      if (format.font() == font && format.foreground().color() == colour &&
          format.foreground().style() == Qt::SolidPattern)
        continue;
      // Part of the edit that brought the text in, so one undo takes both back.
      if (!joined) cursor.joinPreviousEditBlock(), joined = true;
      cursor.setPosition(fragment.position());
      cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      cursor.mergeCharFormat(readable);
    }
  }
  if (joined) cursor.endEditBlock();
  // Text typed next gets them too (without a selection this changes no text).
  if (!view.textCursor().hasSelection()) view.setCurrentCharFormat(readable);
}

void RichSnippetEditor::Coordinator::textDidChange(InlineImageTextView& view) {
  if (isApplying) return;
  isApplying = true;
  applyReadableTextAttributes(view);
  isApplying = false;
  SnippetContent read = contentFrom(*view.document());
  lastContent = read;  // before the binding changes, so the update that follows is a no-op
  if (content.get() != read) content.set(std::move(read));
}

}  // namespace orlune::snippets::ui
