/*
 * Tests the round trip between the rich editor's text view and its bound content: typed and undone
 * edits write the list back, lists from outside replace the document without undo history, long
 * texts load in few document changes, undecodable images and copied images survive as blocks, and
 * pasted rich text loses its fonts, colours and links.
 */
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTextFragment>

#include "snippets/rich_text.h"
#include "snippets/ui/editor_fixture.h"

namespace orlune::snippets::ui {
namespace {

using Block = SnippetContentBlock;
using testing::pngPayload;

TEST_F(EditorTest, TypingWritesTheContentWithoutResettingTheView) {
  makeEditor({Block::text("Hi")});
  EXPECT_EQ(view()->toPlainText(), "Hi");
  // The caret starts at the end of the loaded text, position 2 after Hi.
  EXPECT_EQ(view()->textCursor().position(), 2);
  QTest::keyClicks(view(), " there");
  EXPECT_EQ(bound, SnippetContent{Block::text("Hi there")});
  editor->syncWithBinding();  // the owner redraws after the write: the view is left alone
  // 8 is the end of Hi there; a reset of the view would have moved the caret or cleared the undo
  // history.
  EXPECT_EQ(view()->textCursor().position(), 8);
  EXPECT_TRUE(view()->document()->isUndoAvailable()) << "the history survives";
  QTest::keyClick(view(), Qt::Key_Left);
  // Two steps left from 8 put the caret at 6, between the e and re, so X lands as in Hi theXre.
  QTest::keyClick(view(), Qt::Key_Left);
  QTest::keyClicks(view(), "X");
  EXPECT_EQ(bound, SnippetContent{Block::text("Hi theXre")});
  view()->undo();
  // Undo goes through the same write path, restoring the content from before the X.
  EXPECT_EQ(bound, SnippetContent{Block::text("Hi there")});
}

TEST_F(EditorTest, ANewListFromOutsideReplacesTheText) {
  makeEditor({Block::text("one")});
  bound = {Block::text("two "), Block::image(pngPayload("a.png"))};
  editor->syncWithBinding();
  // An image block appears in the document as a single object replacement character.
  EXPECT_EQ(view()->document()->toRawText(), QString("two ") + QChar::ObjectReplacementCharacter);
  EXPECT_EQ(editor->coordinator().lastContent, bound);
  // Applying a list from outside leaves nothing to undo.
  EXPECT_FALSE(view()->document()->isUndoAvailable());
  EXPECT_EQ(writes, 0) << "applying is not an edit";
  // Typed text after an image is plain text in the editor's look.
  QTest::keyClicks(view(), "!");
  EXPECT_EQ(bound, (SnippetContent{Block::text("two "), Block::image(pngPayload("a.png")),
                                   Block::text("!")}));
}

TEST_F(EditorTest, ALongTextLoadsAsOneChangeWithoutHistoryAndShowsItsStart) {
  makeEditor({Block::text("short")});
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + "\n";
  bound = {Block::text(text)};
  int changes = 0;
  QObject::connect(view()->document(), &QTextDocument::contentsChange,
                   [&changes](int, int, int) { ++changes; });
  editor->syncWithBinding();
  // Clearing and filling: not one change (and one layout pass) per line.
  EXPECT_LE(changes, 2);
  EXPECT_EQ(editor->coordinator().lastContent, bound);
  EXPECT_FALSE(view()->document()->isUndoAvailable());
  // The caret sits at the last position, which is characterCount minus one for the document's
  // closing paragraph separator.
  EXPECT_EQ(view()->textCursor().position(), view()->document()->characterCount() - 1);
  EXPECT_EQ(view()->verticalScrollBar()->value(), 0) << "the text is shown from its start";
  // Typing still works and is undone on its own.
  QTest::keyClicks(view(), "!");
  EXPECT_EQ(bound, SnippetContent{Block::text(text + "!")});
  view()->undo();
  // One undo removes only the typed !, since the load left no history of its own.
  EXPECT_EQ(bound, SnippetContent{Block::text(text)});
}

TEST_F(EditorTest, AnImageThatDoesNotDecodeSurvivesEditing) {
  // These bytes do not decode as a picture, yet the block must keep them and its type through an
  // edit.
  SnippetImagePayload broken{{'G', 'I', 'F', '8', 0, 0}, "com.compuserve.gif", std::nullopt};
  makeEditor({Block::image(broken), Block::text("x")});
  EXPECT_EQ(view()->document()->toRawText(), QString(QChar::ObjectReplacementCharacter) + "x");
  QTest::keyClicks(view(), "y");
  EXPECT_EQ(bound, (SnippetContent{Block::image(broken), Block::text("xy")}));
}

TEST_F(EditorTest, PastedRichTextTakesTheEditorsLook) {
  makeEditor({Block::text("a")});
  // The clipboard takes ownership of the QMimeData given to setMimeData, so it is made with new
  // and not deleted here.
  auto* mime = new QMimeData;
  mime->setHtml(
      "<p><span style='font-family:Serif; font-size:30pt; color:#ff0000'>Big</span> "
      "<a href='https://example.com'>link</a></p>");
  mime->setText("Big link");
  QApplication::clipboard()->setMimeData(mime);
  QTest::keyClick(view(), Qt::Key_V, Qt::ControlModifier);
  // Only the plain characters of the paste join the text block; the HTML's styling and link do not
  // reach the content.
  EXPECT_EQ(bound, SnippetContent{Block::text("aBig link")});
  const QTextCharFormat readable = view()->readableFormat();
  // Walks every fragment of the document's first block and checks each against the view's readable
  // format.
  for (auto it = view()->document()->begin().begin(); !it.atEnd(); ++it) {
    auto format = it.fragment().charFormat();
    EXPECT_EQ(format.font(), readable.font()) << it.fragment().text().toStdString();
    EXPECT_EQ(format.foreground().color(), readable.foreground().color());
    EXPECT_FALSE(format.isAnchor());
  }
}

TEST_F(EditorTest, AnImageCopiedWithinTheEditorKeepsItsFile) {
  auto a = pngPayload("a.png", 8, 8);
  makeEditor({Block::image(a), Block::text(" b")});
  QTextCursor select(view()->document());
  // The selection from 0 to 1 covers only the image character.
  select.setPosition(1, QTextCursor::KeepAnchor);
  view()->setTextCursor(select);
  QTest::keyClick(view(), Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(view(), Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(view(), Qt::Key_V, Qt::ControlModifier);
  // The paste at the end adds a second block equal to a, file name included.
  EXPECT_EQ(bound, (SnippetContent{Block::image(a), Block::text(" b"), Block::image(a)}));
}

}  // namespace
}  // namespace orlune::snippets::ui
