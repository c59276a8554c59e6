/*
 * Tests the conversion between SnippetContent, made of text and image blocks, and a QTextDocument,
 * where each image becomes one object-replacement character carrying an image format. thereAndBack
 * sends content through attributedString and back through contentFrom, and imageFormats collects
 * the image formats in document order. Cases cover round trips, generated file names and types on
 * the way back, the 360-point display limit, dropping stray replacement characters and foreign
 * formatting, placeholders for undecodable images, HTML export with data URLs, and inserting
 * content into another document.
 */
#include "snippets/rich_text.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextImageFormat>

#include "snippets/image_fixtures.h"
#include "snippets/snippet_printers.h"
#include "support/sim_fixture.h"

namespace orlune::snippets {
namespace {

using Block = SnippetContentBlock;
using testing::encodedImage;
using testing::pngPayload;

// Qt puts U+FFFC where an inline object such as an image sits in the text.
constexpr QChar attachmentChar = QChar::ObjectReplacementCharacter;

SnippetContent thereAndBack(const SnippetContent& content,
                            UndecodableImages undecodable = UndecodableImages::leaveOut) {
  // Undecodable images are left out unless a test asks for placeholders.
  return contentFrom(*attributedString(content, undecodable));
}

// The image formats of the document's characters, in order.
std::vector<QTextImageFormat> imageFormats(const QTextDocument& document) {
  std::vector<QTextImageFormat> formats;
  // QTextCursor takes a non-const document; the cursor here only reads formats.
  QTextCursor cursor(const_cast<QTextDocument*>(&document));
  // characterCount includes the final paragraph separator, which is never an image, hence the
  // minus one.
  for (int i = 0; i < document.characterCount() - 1; ++i) {
    // A cursor's charFormat is the format of the character before its position, so position i + 1
    // reads character i.
    cursor.setPosition(i + 1);
    if (document.characterAt(i) == attachmentChar && cursor.charFormat().isImageFormat())
      formats.push_back(cursor.charFormat().toImageFormat());
  }
  return formats;
}

class RichTextTest : public orlune::testing::SimDesktopTest {};

TEST_F(RichTextTest, EmptyContentAndEmptyTextConvertToEachOther) {
  auto document = attributedString({});
  EXPECT_TRUE(document->isEmpty());
  QTextDocument empty;
  EXPECT_TRUE(contentFrom(empty).empty());
}

TEST_F(RichTextTest, TextAndImageBecomeCharactersWithOneAttachmentEach) {
  auto p = pngPayload("a.png");
  SnippetContent content{Block::text("Hello "), Block::image(p), Block::text(" world")};
  auto document = attributedString(content);
  // toRawText keeps the replacement character as stored, so the image shows as exactly one
  // character between the two texts.
  EXPECT_EQ(document->toRawText(), QString("Hello ") + attachmentChar + " world");
  auto formats = imageFormats(*document);
  ASSERT_EQ(formats.size(), 1u);
  // The shown size is 4 by 3 because the fixture writes one point per pixel.
  EXPECT_EQ(formats[0].width(), 4);
  EXPECT_EQ(formats[0].height(), 3);
  EXPECT_EQ(contentFrom(*document), content);
}

TEST_F(RichTextTest, NormalisedContentWithNamedImagesComesBackTheSame) {
  auto a = pngPayload("a.png");
  auto b = SnippetImagePayload{encodedImage(5, 5, "jpeg"), "public.jpeg", "b.jpg"};
  auto c = SnippetImagePayload{testing::tinyGif(), "com.compuserve.gif", "c.gif"};
  // Each case must come back equal, including line breaks as CR, CRLF, U+2028 and U+2029 and
  // grapheme clusters such as emoji sequences.
  const std::vector<std::pair<const char*, SnippetContent>> cases = {
      {"text between images", {Block::image(a), Block::text("mid"), Block::image(b)}},
      {"adjacent images", {Block::text("x"), Block::image(a), Block::image(b), Block::image(c)}},
      {"images only", {Block::image(c)}},
      {"combining marks", {Block::text("Cafe\u0301 n\u0303o"), Block::image(a)}},
      {"emoji",
       {Block::text("ok 👍🏽 👨‍👩‍👧 🇫🇷"), Block::image(a), Block::text("🎉")}},
      {"line breaks of every kind", {Block::text("a\nb\r\nc\rd\u2029e\u2028f\n\n")}},
      {"spaces only", {Block::text("   ")}},
      {"tabs and breaks around an image",
       {Block::text("\t\n"), Block::image(a), Block::text("\n")}},
  };
  for (const auto& [name, content] : cases) {
    EXPECT_EQ(thereAndBack(content), content) << name;
  }
}

TEST_F(RichTextTest, ImagesWithoutAFileNameComeBackWithTheGeneratedName) {
  auto png = pngPayload(std::nullopt);
  auto back = thereAndBack({Block::image(png)});
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].imageValue()->data, png.data);
  // Without a file name one is generated from the type: a PNG comes back as "snippet-image.png".
  EXPECT_EQ(back[0].imageValue()->filename, "snippet-image.png");
  EXPECT_EQ(back[0].imageValue()->typeIdentifier, "public.png");

  // The name decides the type, so an identifier nobody knows comes back as TIFF.
  SnippetImagePayload unknown{png.data, "com.example.raw-picture", std::nullopt};
  back = thereAndBack({Block::image(unknown)});
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].imageValue()->data, png.data);
  EXPECT_EQ(back[0].imageValue()->filename, "snippet-image.tiff");
  EXPECT_EQ(back[0].imageValue()->typeIdentifier, "public.tiff");
}

TEST_F(RichTextTest, NameOfTheFileDecidesTheTypeOnTheWayBack) {
  SnippetImagePayload jpegNamedPng{encodedImage(2, 2, "jpeg"), "public.jpeg", "photo.png"};
  auto back = thereAndBack({Block::image(jpegNamedPng)});
  ASSERT_EQ(back.size(), 1u);
  // JPEG bytes named photo.png come back typed as PNG, because the extension is read, not the
  // bytes.
  EXPECT_EQ(back[0].imageValue()->typeIdentifier, "public.png");
}

TEST_F(RichTextTest, WideImagesAreShownAtMost360PointsWide) {
  struct Case {
    QSizeF size, shown;
  };
  // Width is capped at 360 keeping the aspect: 720 by 100 halves to 360 by 50, 361 by 361 becomes
  // 360 by 360, and narrower images stay as they are however tall.
  for (auto [size, shown] : {Case{{720, 100}, {360, 50}}, Case{{360, 80}, {360, 80}},
                             Case{{200, 1000}, {200, 1000}}, Case{{361, 361}, {360, 360}}}) {
    EXPECT_EQ(scaledBounds(size), QRectF(QPointF(0, 0), shown)) << size.width();
  }
  // The bytes stay whole: only the shown size changes.
  auto wide = pngPayload("wide.png", 720, 100);
  auto document = attributedString({Block::image(wide)});
  auto formats = imageFormats(*document);
  ASSERT_EQ(formats.size(), 1u);
  // The document shows 360 by 50, yet contentFrom returns the whole 720 by 100 payload.
  EXPECT_EQ(QSizeF(formats[0].width(), formats[0].height()), QSizeF(360, 50));
  EXPECT_EQ(contentFrom(*document), SnippetContent{Block::image(wide)});
}

TEST_F(RichTextTest, StrayReplacementCharactersAreDroppedFromText) {
  QTextDocument document;
  // Replacement characters with no image format behind them are dropped, leaving only the letters.
  QTextCursor(&document).insertText(QString("a") + attachmentChar + "b" + attachmentChar);
  EXPECT_EQ(contentFrom(document), SnippetContent{Block::text("ab")});
  // The same character given as snippet text does not become an image either.
  EXPECT_EQ(thereAndBack({Block::text("x\uFFFCy")}), SnippetContent{Block::text("xy")});
}

TEST_F(RichTextTest, FormattingIsDroppedAndOutsidePicturesWithIt) {
  QTextDocument document;
  QTextCursor cursor(&document);
  // Bold, colour and link are stripped to plain text, and the image from a file URL yields no
  // block at all.
  cursor.insertFragment(QTextDocumentFragment::fromHtml(
      "<p><b style='color:red'>Bold</b> and <a href='https://example.com'>link</a>"
      "<img src='file:///etc/hostname'>!</p>"));
  EXPECT_EQ(contentFrom(document), SnippetContent{Block::text("Bold and link!")});
}

TEST_F(RichTextTest, APictureWithoutItsFileComesBackAsTiff) {
  QTextDocument document;
  QTextCursor cursor(&document);
  TextAttachment bare;
  // An attachment holding only a decoded image, with no encoded bytes or file name, comes back as
  // TIFF with no file name that decodes to the same 6 by 4 size.
  bare.image = QImage(6, 4, QImage::Format_ARGB32);
  bare.image.fill(Qt::green);
  bare.bounds = QRectF(0, 0, 6, 4);
  insertAttachment(cursor, bare);
  auto back = contentFrom(document);
  ASSERT_EQ(back.size(), 1u);
  const auto& payload = *back[0].imageValue();
  EXPECT_EQ(payload.typeIdentifier, "public.tiff");
  EXPECT_FALSE(payload.filename);
  auto decoded = payload.previewImage();
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded.qimage()->size(), QSize(6, 4));

  // Nothing usable at all: the character goes too.
  QTextDocument nothing;
  QTextCursor c2(&nothing);
  c2.insertText("a");
  // An empty attachment carries nothing to keep, so its character is removed and the text around
  // it joins.
  insertAttachment(c2, TextAttachment{});
  c2.insertText("b");
  EXPECT_EQ(contentFrom(nothing), SnippetContent{Block::text("ab")});
}

TEST_F(RichTextTest, UndecodableImagesAreLeftOutOrKeptWhole) {
  // The bytes start like a PNG but cannot be decoded.
  SnippetImagePayload broken{{0x89, 'P', 'N', 'G', 1, 2, 3}, "public.png", std::nullopt};
  SnippetContent content{Block::text("a"), Block::image(broken), Block::text("b")};

  auto leftOut = attributedString(content);
  EXPECT_EQ(leftOut->toRawText(), "ab");

  // With placeholders the character stays, shown with a non-zero width, yet the HTML export writes
  // no img for it.
  auto kept = attributedString(content, UndecodableImages::keepAsPlaceholders);
  EXPECT_EQ(kept->toRawText(), QString("a") + attachmentChar + "b");
  ASSERT_EQ(imageFormats(*kept).size(), 1u);
  EXPECT_GT(imageFormats(*kept)[0].width(), 0) << "the placeholder shows";
  // Bytes, type and the absent file name come back as they were.
  EXPECT_EQ(contentFrom(*kept), content);
  EXPECT_FALSE(htmlWithEmbeddedImages(*kept).contains("<img"));
}

TEST_F(RichTextTest, HtmlEmbedsTheImagesAsDataUrls) {
  auto png = pngPayload("a.png");
  SnippetImagePayload tiff{encodedImage(3, 2, "tiff"), "public.tiff", "t.tiff"};
  auto document = attributedString({Block::text("<Hi>"), Block::image(png), Block::image(tiff)});
  QString html = htmlWithEmbeddedImages(*document);
  EXPECT_TRUE(html.contains("&lt;Hi&gt;"));
  EXPECT_EQ(html.count("<img"), 2);
  // The data URL must carry the exact PNG bytes in base64, not a re-encoding.
  QByteArray pngBase64 = QByteArray(reinterpret_cast<const char*>(png.data.data()),
                                    static_cast<qsizetype>(png.data.size()))
                             .toBase64();
  EXPECT_TRUE(html.contains("data:image/png;base64," + QString::fromLatin1(pngBase64)));
  // The TIFF is re-encoded as PNG for HTML, so both images appear as PNG data URLs and no internal
  // source names remain.
  EXPECT_EQ(html.count("data:image/png;base64,"), 2) << "TIFF goes as PNG";
  EXPECT_FALSE(html.contains("orlune-snippet"));
  // The document itself is not changed.
  EXPECT_EQ(contentFrom(*document), thereAndBack(contentFrom(*document)));
  EXPECT_EQ(imageFormats(*document).size(), 2u);
}

TEST_F(RichTextTest, TextThatLooksLikeAnImageSourceStaysText) {
  // Typed text shaped like an internal image source is escaped and left as text; only the real
  // image becomes a data URL.
  const QString typed = "src=\"orlune-embedded-image:0\"";
  auto document = attributedString({Block::text(typed.toStdString()), Block::image(pngPayload("a.png"))});
  QString html = htmlWithEmbeddedImages(*document);
  EXPECT_EQ(html.count("data:image/png;base64,"), 1);
  EXPECT_TRUE(html.contains("src=&quot;orlune-embedded-image:0&quot;"));
}

TEST_F(RichTextTest, ContentInsertedIntoAnotherDocumentKeepsItsImages) {
  auto a = pngPayload("a.png");
  auto b = pngPayload("b.png", 2, 2, Qt::red);
  QTextDocument target;
  QTextCursor cursor(&target);
  insertContent(cursor, {Block::text("one "), Block::image(a)}, UndecodableImages::leaveOut, {});
  int inserted = insertContent(cursor, {Block::image(b), Block::text(" two\nthree")},
                               UndecodableImages::leaveOut, {});
  // The count covers only the second insertion: one character for the image plus ten for "
  // two\nthree" gives 11.
  EXPECT_EQ(inserted, 11);
  EXPECT_EQ(contentFrom(target), (SnippetContent{Block::text("one "), Block::image(a),
                                                 Block::image(b), Block::text(" two\nthree")}));
  // Copied within the document as rich text, an image keeps its file.
  QTextCursor all(&target);
  // Positions 4 to 5 select the image a that follows "one ".
  all.setPosition(4);
  all.setPosition(5, QTextCursor::KeepAnchor);
  // Passing the target document as resource provider lets the pasted HTML find the image again, so
  // the copy at the end equals image a, file included.
  QTextDocumentFragment copy = QTextDocumentFragment::fromHtml(all.selection().toHtml(), &target);
  all.movePosition(QTextCursor::End);
  all.insertFragment(copy);
  auto back = contentFrom(target);
  ASSERT_EQ(back.size(), 5u);
  EXPECT_EQ(back[4], Block::image(a));
}

}  // namespace
}  // namespace orlune::snippets
