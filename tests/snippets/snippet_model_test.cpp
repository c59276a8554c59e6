/*
 * Checks the snippet model's pure helpers against fixed inputs: how content blocks are normalised
 * and converted from the legacy text-plus-images form, the text, images and launcher preview
 * derived from a snippet, and how shortcuts are made canonical. It also checks how image payloads
 * are typed from magic bytes, file names and type identifiers, and what they fall back to. The
 * small builders near the top make byte data, image payloads and one-title snippets so each case
 * states only the content under test. The preview decoding case alone runs on the simulated
 * desktop fixture.
 */
#include <gtest/gtest.h>

#include "platform/text.h"
#include "snippets/image_types.h"
#include "snippets/snippet.h"
#include "snippets/snippet_printers.h"
#include "support/sim_fixture.h"

namespace orlune::snippets {
namespace {

using Block = SnippetContentBlock;
using platform::Data;

// Each int is cut to one byte by the cast, so a value above 255 would wrap rather than fail.
Data bytes(std::initializer_list<int> values) {
  Data d;
  for (int v : values) d.push_back(static_cast<std::uint8_t>(v));
  return d;
}

// Defaults give three bytes that match no detected image type and no file name, so a case names
// only the type unless it tests bytes or names.
SnippetImagePayload image(std::string type, Data data = bytes({1, 2, 3}),
                          std::optional<std::string> filename = std::nullopt) {
  return {std::move(data), std::move(type), std::move(filename)};
}

// The title, empty shortcut and zero dates are fixed; the content goes through the constructor, so
// the snippet holds its normalised form.
TextSnippet snippetWith(SnippetContent content) {
  return TextSnippet(platform::Uuid::random(), "Title", "", std::move(content), 0, 0);
}

// Worked trace: "a", "" and "b" lose the empty block and join into "ab"; the image breaks the run,
// so "c" stays its own block.
TEST(SnippetContent, NormalisationDropsEmptyTextAndJoinsNeighbours) {
  auto png = image("public.png");
  SnippetContent given{Block::text("a"), Block::text(""), Block::text("b"), Block::image(png),
                       Block::text("c")};
  SnippetContent expected{Block::text("ab"), Block::image(png), Block::text("c")};
  EXPECT_EQ(TextSnippet::normalizedContent(given), expected);
  // White space is content.
  EXPECT_EQ(TextSnippet::normalizedContent({Block::text("   ")}),
            SnippetContent{Block::text("   ")});
  // The initializer stores the normalised form.
  EXPECT_EQ(snippetWith(given).content, expected);
}

// An empty text gives no text block at all, but a single space counts as text and is kept.
TEST(SnippetContent, LegacyConversionPutsTheTextFirstAndKeepsEveryImage) {
  auto a = image("public.png"), b = image("public.jpeg");
  EXPECT_EQ(TextSnippet::legacyContent("Hello", {a, b}),
            (SnippetContent{Block::text("Hello"), Block::image(a), Block::image(b)}));
  EXPECT_EQ(TextSnippet::legacyContent("", {a}), SnippetContent{Block::image(a)});
  EXPECT_EQ(TextSnippet::legacyContent(" ", {}), SnippetContent{Block::text(" ")});
}

// Only text blocks make up text(): "one " plus "two" gives "one two", with no separator where the
// image sat.
TEST(TextSnippet, DerivedTextImagesAndFirstImage) {
  auto a = image("public.png"), b = image("com.compuserve.gif");
  auto s = snippetWith({Block::text("one "), Block::image(a), Block::text("two"), Block::image(b)});
  EXPECT_EQ(s.text(), "one two");
  EXPECT_EQ(s.images(), (std::vector<SnippetImagePayload>{a, b}));
  ASSERT_NE(s.firstImage(), nullptr);
  EXPECT_EQ(*s.firstImage(), a);
  EXPECT_EQ(snippetWith({Block::text("x")}).firstImage(), nullptr);
}

// CRLF and tabs collapse to single spaces and the ends are trimmed, but a lone CR is kept, as "a
// b\rc" shows. An image with a file name wins over leading text; a nameless PNG shows its type's
// display name.
TEST(TextSnippet, LauncherPreview) {
  EXPECT_EQ(snippetWith({Block::text("  one\r\ntwo\tthree  ")}).launcherPreview(), "one two three");
  EXPECT_EQ(snippetWith({Block::text("a\nb\rc")}).launcherPreview(), "a b\rc");
  EXPECT_EQ(snippetWith({}).launcherPreview(), "Empty snippet");
  EXPECT_EQ(snippetWith({Block::text(" \n\t ")}).launcherPreview(), "Empty snippet");
  auto named = image("public.png", bytes({1}), "cat.png");
  EXPECT_EQ(snippetWith({Block::text("text first"), Block::image(named)}).launcherPreview(),
            "cat.png");
  EXPECT_EQ(snippetWith({Block::image(image("public.png"))}).launcherPreview(), "PNG image");
}

// A text of about a megabyte is cut to its start: between 500 and 2000 bytes, valid UTF-8, one
// line, and no trailing space. In the third case the 3000 newlines are skipped and the tab after
// "word" becomes a space.
TEST(TextSnippet, TheLauncherPreviewOfALongTextIsItsStartOnly) {
  std::string line(70, 'x');
  line += "\r\n";
  std::string megabyte;
  while (megabyte.size() < 1'000'000) megabyte += line;
  struct Case {
    std::string text, start;
  };
  std::string accented;
  for (int i = 0; i < 1500; ++i) accented += "\xC3\xA9";  // é, two bytes each
  const Case cases[] = {
      {megabyte, "xxxxxxxxxx"},
      // Leading white space longer than what is read is skipped, not shown as nothing.
      {std::string(5000, ' ') + "\n\t" + megabyte, "xxxxxxxxxx"},
      {std::string(3000, '\n') + "word\t" + megabyte, "word xxx"},
      {accented, "\xC3\xA9\xC3\xA9"},
  };
  for (const auto& c : cases) {
    std::string preview = snippetWith({Block::text(c.text)}).launcherPreview();
    EXPECT_LE(preview.size(), 2000u);
    EXPECT_GE(preview.size(), 500u) << "enough for any row";
    EXPECT_EQ(preview.rfind(c.start, 0), 0u) << preview.substr(0, 20);
    EXPECT_TRUE(orlune::platform::text::isValidUtf8(preview)) << "no character cut in two";
    EXPECT_EQ(preview.find('\n'), std::string::npos);
    EXPECT_EQ(preview.back() == ' ', false) << "trimmed";
  }
}

// Case folding, trimming and one Unicode normal form make differently typed shortcuts compare as
// one key.
TEST(TextSnippet, CanonicalShortcutTrimsAndLowerCasesToOneForm) {
  EXPECT_EQ(TextSnippet::canonicalShortcut("  SigNature\n"), "signature");
  // Decomposed and precomposed forms of one word give one key.
  EXPECT_EQ(TextSnippet::canonicalShortcut("Cafe\u0301"), TextSnippet::canonicalShortcut("CAFÉ"));
  // The Turkish dotted capital I maps the same in every locale.
  EXPECT_EQ(TextSnippet::canonicalShortcut("\u0130"), "i\u0307");
}

// Detection needs the full expected prefix: a shortened or altered prefix, or no bytes at all,
// gives no type.
TEST(ImageTypes, DetectionByMagicNumber) {
  const std::pair<Data, std::optional<std::string_view>> cases[] = {
      {bytes({0x47, 0x49, 0x46, 0x38, 0x39, 0x61}), types::gif},
      {bytes({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A}), types::png},
      {bytes({0xFF, 0xD8, 0xFF}), types::jpeg},
      {bytes({0x49, 0x49, 0x2A, 0x00}), types::tiff},
      {bytes({0x4D, 0x4D, 0x00, 0x2A, 0x00}), types::tiff},
      {bytes({0xFF, 0xD8}), std::nullopt},
      {bytes({0x49, 0x49, 0x2A, 0x01}), std::nullopt},
      {bytes({}), std::nullopt},
  };
  for (const auto& [data, expected] : cases) EXPECT_EQ(detectedImageType(data), expected);
}

// The display name prefers the file name, then the type's own name, then "Image". For the
// extension, the type decides when it has one; otherwise the bytes decide, and "tiff" is used when
// they match nothing.
TEST(ImagePayload, HelpersFallBackForUnknownTypes) {
  Data gifBytes = bytes({0x47, 0x49, 0x46, 0x38});
  Data other = bytes({0, 1, 2, 3});

  EXPECT_EQ(image("public.png").displayName(), "PNG image");
  EXPECT_EQ(image("public.png", other, "x.png").displayName(), "x.png");
  EXPECT_EQ(image("org.example.unknown").displayName(), "Image");

  EXPECT_EQ(image("public.jpeg").preferredFilenameExtension(), "jpeg");
  EXPECT_EQ(image("org.example.unknown", gifBytes).preferredFilenameExtension(), "gif");
  EXPECT_EQ(image("org.example.unknown", other).preferredFilenameExtension(), "tiff");
  EXPECT_EQ(image("public.avif", other).preferredFilenameExtension(), "avif");
  // A known type without an extension of its own: as an unknown one.
  EXPECT_EQ(image("public.image", gifBytes).preferredFilenameExtension(), "gif");
  EXPECT_EQ(image("public.camera-raw-image", other).preferredFilenameExtension(), "tiff");

  EXPECT_TRUE(image("com.compuserve.gif", other).isGIF());
  // A known type that is not GIF still counts as GIF when the bytes say so.
  EXPECT_TRUE(image("public.png", gifBytes).isGIF());
  EXPECT_FALSE(image("public.png", other).isGIF());
}

// A known image extension from the last path component decides, in any case of letters. If the
// extension is not an image one or there is none, the bytes decide; when they match nothing
// either, the given fallback, here TIFF, is used.
TEST(ImagePayload, TypeIdentifierForIncomingImages) {
  Data pngBytes = bytes({0x89, 0x50, 0x4E, 0x47});
  Data other = bytes({0, 1, 2});
  auto id = [](const Data& d, std::optional<std::string_view> name) {
    return SnippetImagePayload::typeIdentifierFor(d, name, types::tiff);
  };
  EXPECT_EQ(id(other, "Photo.JPG"), "public.jpeg");
  EXPECT_EQ(id(other, "/tmp/archive.v2/scan.heic"), "public.heic");
  // A known extension that is not an image, or none at all, leaves it to the bytes.
  EXPECT_EQ(id(pngBytes, "notes.pdf"), "public.png");
  EXPECT_EQ(id(pngBytes, "folder.png/README"), "public.png");
  EXPECT_EQ(id(pngBytes, std::nullopt), "public.png");
  EXPECT_EQ(id(other, "mystery.xyz"), "public.tiff");
  // Only the last path component counts: a dot in a folder name gives no extension, and
  // "pic.tar.gz" gives just "gz".
  EXPECT_EQ(pathExtension("a/b.c/file"), "");
  EXPECT_EQ(pathExtension("dir/pic.tar.gz"), "gz");
}

class ImagePreview : public testing::SimDesktopTest {};

// Four bytes that only begin like a PNG cannot be decoded, so the preview is a null image rather
// than an error.
TEST_F(ImagePreview, UndecodableBytesGiveNoImage) {
  EXPECT_TRUE(image("public.png", bytes({0x89, 0x50, 0x4E, 0x47})).previewImage().isNull());
}

}  // namespace
}  // namespace orlune::snippets
