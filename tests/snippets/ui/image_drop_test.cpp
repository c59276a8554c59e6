/*
 * Tests how images reach a snippet's content: files and raw image data dropped on the editor at a
 * point, the ranking of image mime types, and the payload taken from dropped data. Editor tests
 * drive EditorTest's drop helper and then compare the bound list, which the editor writes back as
 * image and text blocks. The free functions preferredImageTypes, imagePayloadFromData and
 * hasSupportedImage are checked on QMimeData built by hand.
 */
#include "snippets/image_drop.h"

#include <QTextImageFormat>

#include "snippets/ui/editor_fixture.h"

namespace orlune::snippets::ui {
namespace {

using Block = SnippetContentBlock;
using testing::encodedImage;

// Copies the bytes into the QByteArray that QMimeData::setData takes.
QByteArray bytesOf(const platform::Data& d) {
  return QByteArray(reinterpret_cast<const char*>(d.data()), static_cast<qsizetype>(d.size()));
}

TEST_F(EditorTest, TwoFilesDroppedOnTheFirstCharacterGoBeforeIt) {
  makeEditor({Block::text("abc")});
  auto one = encodedImage(10, 10), two = encodedImage(12, 6, "png", Qt::red);
  auto mime = files({writeFile("one.png", one), writeFile("two.png", two)});
  auto result = drop(*mime, pointOfCharacter(0));
  EXPECT_TRUE(result.enterAccepted);
  EXPECT_EQ(result.enterAction, Qt::CopyAction);
  EXPECT_TRUE(result.dropAccepted);
  // Two images dropped at index 0 both come before the original text, separated by a newline text
  // block, and each keeps its own file name.
  EXPECT_EQ(bound,
            (SnippetContent{Block::image({one, "public.png", "one.png"}), Block::text("\n"),
                            Block::image({two, "public.png", "two.png"}), Block::text("abc")}));
  // Image, newline and image take three positions, so the caret at 3 sits just before abc.
  EXPECT_EQ(view()->textCursor().position(), 3) << "the caret follows the second image";
}

TEST_F(EditorTest, DropPositionFollowsTheCharacterUnderThePoint) {
  makeEditor({Block::text("abc\ndef")});
  auto png = encodedImage(4, 4);
  auto path = writeFile("p.png", png);
  struct Case {
    const char* name;
    QPointF at;
    int index;
  };
  // Index 5 of abc\ndef is the e on the second line.
  const QPointF e = pointOfCharacter(5);
  // Far to the right of the c at index 2, past the end of the first line, which lands the drop at
  // index 3, before the newline.
  const QPointF endOfFirstLine = pointOfCharacter(2) + QPointF(200, 0);
  const Case cases[] = {
      {"on the e", e, 5},
      {"beyond the end of the first line", endOfFirstLine, 3},
      {"below all text", QPointF(250, 280), 7},
  };
  for (const auto& c : cases) {
    // Each case starts from the same text, pushed into the view with syncWithBinding.
    bound = {Block::text("abc\ndef")};
    editor->syncWithBinding();
    drop(*files({path}), c.at);
    SnippetContent expected{Block::text(std::string("abc\ndef").substr(0, c.index)),
                            Block::image({png, "public.png", "p.png"}),
                            Block::text(std::string("abc\ndef").substr(c.index))};
    // For index 7, substr(7) of the seven-character text gives an empty trailing text block, so
    // the expected list goes through normalizedContent before the comparison.
    EXPECT_EQ(bound, TextSnippet::normalizedContent(expected)) << c.name;
  }
}

TEST_F(EditorTest, ADropOnAnEmptyEditorGoesFirstAndIsShownAtMost360Wide) {
  makeEditor();
  auto wide = encodedImage(720, 100);
  auto mime = std::make_unique<QMimeData>();
  // Raw PNG data with no file behind it, so the image gets the generated name shown below.
  mime->setData("image/png", bytesOf(wide));
  drop(*mime, QPointF(200, 200));
  // Read back from the view, the image has the generated name.
  ASSERT_EQ(bound, SnippetContent{Block::image({wide, "public.png", "snippet-image.png"})});
  QTextCursor at(view()->document());
  at.setPosition(1);
  // charFormat reads the character just before the cursor, so position 1 reads the image's own
  // format.
  ASSERT_TRUE(at.charFormat().isImageFormat());
  // 720 by 100 scaled down to 360 wide keeps the ratio, giving 50 high.
  EXPECT_EQ(at.charFormat().toImageFormat().width(), 360);
  EXPECT_EQ(at.charFormat().toImageFormat().height(), 50);
}

TEST_F(EditorTest, TheExtensionDecidesTheTypeOfADroppedFile) {
  makeEditor();
  auto jpeg = encodedImage(4, 4, "jpeg");
  // JPEG bytes in a file named .png: the type follows the name while the bytes are kept unchanged.
  drop(*files({writeFile("photo.png", jpeg)}), QPointF(10, 10));
  ASSERT_EQ(bound.size(), 1u);
  EXPECT_EQ(bound[0].imageValue()->typeIdentifier, "public.png");
  EXPECT_EQ(bound[0].imageValue()->data, jpeg);
}

TEST_F(EditorTest, OnlyImageFilesAreTakenAndOtherDropsAreTheTextViews) {
  makeEditor({Block::text("x")});
  auto png = encodedImage(4, 4);
  auto text = writeFile("notes.txt", {'h', 'i'});
  // Dropped after the x at index 1, with an image file and a text file together: only the png
  // becomes a block.
  drop(*files({writeFile("a.png", png), text}), pointOfCharacter(1));
  EXPECT_EQ(bound, (SnippetContent{Block::text("x"), Block::image({png, "public.png", "a.png"})}));

  // A text file alone, a file named like an image that is none, and image data that
  // does not decode: none gives an image, so the text view's own handling takes them
  // (it inserts a file's address as text).
  auto hasImage = [&] {
    return std::any_of(bound.begin(), bound.end(), [](const Block& b) { return b.isImage(); });
  };
  for (const auto& path : {text, writeFile("fake.png", {'n', 'o'})}) {
    bound = {Block::text("x")};
    editor->syncWithBinding();
    drop(*files({path}), pointOfCharacter(1));
    EXPECT_FALSE(hasImage()) << path;
    EXPECT_NE(bound[0].textValue()->find(path.filename().string()), std::string::npos) << path;
  }
  bound = {Block::text("x")};
  editor->syncWithBinding();
  QMimeData broken;
  broken.setData("image/png", "not a picture");
  auto result = drop(broken, pointOfCharacter(1));
  // The enter is accepted because image/png is offered; the failure to decode shows only in
  // nothing being inserted.
  EXPECT_TRUE(result.enterAccepted) << "it looked like an image";
  EXPECT_EQ(bound, SnippetContent{Block::text("x")});
}

TEST_F(EditorTest, ARefusingViewInsertsNothing) {
  makeEditor({Block::text("x")});
  view()->setReadOnly(true);
  QMimeData mime;
  mime.setData("image/png", bytesOf(encodedImage(3, 3)));
  // The read-only view still accepts the drop event, yet the content stays as it was.
  EXPECT_TRUE(drop(mime, pointOfCharacter(0)).dropAccepted);
  EXPECT_EQ(bound, SnippetContent{Block::text("x")});
}

TEST(ImageDropTypes, TheBestFlavourWinsAndEqualRanksKeepTheirOrder) {
  // Of the image types, gif ranks first, then png, then tiff, and text/plain is left out.
  EXPECT_EQ(preferredImageTypes({"image/tiff", "text/plain", "image/png", "image/gif"}),
            (QStringList{"image/gif", "image/png", "image/tiff"}));
  // jpeg and heic rank above tiff and the vendor type; together with the third case this shows
  // tiff and the vendor type keep their input order either way round.
  EXPECT_EQ(preferredImageTypes({"image/tiff", "image/x-vendor", "image/jpeg", "image/heic"}),
            (QStringList{"image/jpeg", "image/heic", "image/tiff", "image/x-vendor"}));
  EXPECT_EQ(preferredImageTypes({"image/x-vendor", "image/tiff"}),
            (QStringList{"image/x-vendor", "image/tiff"}));
}

class ImageDropData : public orlune::testing::SimDesktopTest {};

TEST_F(ImageDropData, AnItemGivesItsBestDecodableFlavourTypedByItsBytes) {
  QMimeData item;
  item.setData("image/tiff", bytesOf(encodedImage(2, 2, "tiff")));
  item.setData("image/png", bytesOf(encodedImage(2, 2, "png")));
  item.setData("image/gif", bytesOf(testing::tinyGif()));
  // All three flavours decode, so the best-ranked gif is taken; data with no file gives no file
  // name.
  auto payload = imagePayloadFromData(item);
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->typeIdentifier, "com.compuserve.gif");
  EXPECT_EQ(payload->data, testing::tinyGif());
  EXPECT_FALSE(payload->filename);

  // The best flavour does not decode: the next one is taken, typed by its bytes.
  QMimeData mislabelled;
  mislabelled.setData("image/gif", "broken");
  mislabelled.setData("image/x-vendor", bytesOf(encodedImage(2, 2, "jpeg")));
  payload = imagePayloadFromData(mislabelled);
  ASSERT_TRUE(payload);
  // The vendor flavour holds JPEG bytes, and the type comes from those bytes rather than from the
  // mime name.
  EXPECT_EQ(payload->typeIdentifier, "public.jpeg");

  // Qt's own image flavour goes as PNG.
  QMimeData picture;
  QImage image(3, 3, QImage::Format_RGB32);
  image.fill(Qt::blue);
  picture.setImageData(image);
  // The picture is offered only as Qt's image flavour, with no encoded image/ bytes, and it still
  // counts as supported.
  EXPECT_TRUE(hasSupportedImage(picture));
  payload = imagePayloadFromData(picture);
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->typeIdentifier, "public.png");
}

}  // namespace
}  // namespace orlune::snippets::ui
