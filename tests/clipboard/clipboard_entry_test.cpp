/*
 * Checks the entry value type without a store: the one-line preview and its bounded start, the
 * search text, the image and multiline flags, equality and hashing, and which names count as image
 * file names. The helpers give each entry a fresh random id and a createdAt of 1. image() names
 * its file after its own id and uses a 64-character hash, the length the store's hashes have.
 */
#include "clipboard/clipboard_entry.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace orlune::clipboard {
namespace {

// No file name and no hash. text("Image") below shows that the content alone does not make an
// image.
ClipboardEntry text(std::string content) {
  return {platform::Uuid::random(), std::move(content), std::nullopt, std::nullopt, 1.0};
}

ClipboardEntry image(std::string content = "Image") {
  auto id = platform::Uuid::random();
  return {id, std::move(content), imageFileName(id), std::string(64, 'a'), 1.0};
}

TEST(ClipboardEntry, PreviewIsOneTrimmedLine) {
  // A "\r\n" pair, a line feed and a tab each become one space, but a lone "\r" does not, so
  // "a\r\r\nb" keeps its first "\r".
  const std::pair<std::string, std::string> cases[] = {
      {"a\r\nb\tc", "a b c"},
      {"a\rb", "a\rb"},  // a lone carriage return stays
      {" word ", "word"},
      {"\n\nx\n", "x"},  // line feeds become spaces first, then are trimmed
      {"\r\n\r\n", ""},
      {"\ra\r", "\ra\r"},  // trimming leaves line breaks alone
      {"\xC2\xA0"
       "caf\xC3\xA9\xE3\x80\x80",
       "caf\xC3\xA9"},  // no-break, ideographic space
      {"a\r\r\nb", "a\r b"},
  };
  for (const auto& [content, preview] : cases)
    EXPECT_EQ(text(content).preview(), preview) << content;
}

// A row shows the start of a text whatever its length: whole characters, and "…" where
// the text goes on.
TEST(ClipboardEntry, ThePreviewsStartIsBoundedWholeCharactersOfTheSameLine) {
  const std::string e_acute = "e\xCC\x81";  // e and a combining acute accent
  const std::string ellipsis = "\xE2\x80\xA6";
  struct Case {
    const char* what;
    std::string content;
    std::string start;
  };
  const Case cases[] = {
      {"short texts whole", " a\r\nb\tc ", "a b c"},
      {"exactly the limit", std::string(8, 'x'), std::string(8, 'x')},
      {"cut after the limit", "abcdefghij", "abcdefgh" + ellipsis},
      {"the line breaks of the start", "ab\r\ncd\nefghij", "ab cd e" + ellipsis},
      {"no half accent", "abcdef" + e_acute + "xyz", "abcdef" + ellipsis},
      {"no half letter", "abcdefg\xC3\xA9xyz", "abcdefg" + ellipsis},
      {"white space before it, however long", std::string(100000, ' ') + "\n\r\nwords", "words"},
      {"white space at the cut", "abc     defghij", "abc" + ellipsis},
  };
  // The limit counts bytes after leading white space: "ab\r\ncd\ne" is eight bytes, giving "ab cd
  // e". Where the eighth byte falls inside a letter or an accented e, the cut backs up to before
  // that whole character.
  for (const Case& c : cases) EXPECT_EQ(text(c.content).previewStart(8), c.start) << c.what;

  // 5 << 20 is 5,242,880 bytes, yet only 512 of them reach the start.
  const std::string log(5 << 20, 'x');
  const std::string start = text(log).previewStart(512);
  EXPECT_EQ(start, std::string(512, 'x') + ellipsis);
  EXPECT_EQ(image().previewStart(8), "Image");
}

TEST(ClipboardEntry, ASearchComparesThePreviewLowerCasedAndComposed) {
  EXPECT_EQ(text(" Caf\xC3\x89\nAU LAIT\t").searchText(), "caf\xC3\xA9 au lait");
  // An e with a combining accent composes to the same bytes as the precomposed letter above.
  EXPECT_EQ(text("Cafe\xCC\x81").searchText(), "caf\xC3\xA9");
  EXPECT_EQ(image("").searchText(), "image");
}

TEST(ClipboardEntry, ImagesPreviewTheirContentOrImage) {
  EXPECT_EQ(image().preview(), "Image");
  // Empty content falls back to "Image"; other content is shown as stored, not trimmed.
  EXPECT_EQ(image("").preview(), "Image");
  EXPECT_EQ(image(" a\tb ").preview(), " a\tb ");
  EXPECT_TRUE(image().isImage());
  EXPECT_FALSE(text("Image").isImage());
}

TEST(ClipboardEntry, MultilineMeansATextWithALineBreak) {
  EXPECT_TRUE(text("a\nb").isMultiline());
  EXPECT_TRUE(text("a\rb").isMultiline());
  EXPECT_FALSE(text("a\tb").isMultiline());
  EXPECT_FALSE(image("a\nb").isMultiline());
}

TEST(ClipboardEntry, EqualityAndHashingTakeEveryField) {
  ClipboardEntry a = image();
  std::unordered_set<ClipboardEntry> set{a};
  ClipboardEntry b = a;
  EXPECT_TRUE(set.contains(b));
  // A change to createdAt, the hash or the content each makes a copy unequal, and the changed
  // content also misses the set.
  b.createdAt += 1;
  EXPECT_NE(a, b);
  b = a;
  b.imageHash.reset();
  EXPECT_NE(a, b);
  b = a;
  b.content = "Picture";
  EXPECT_NE(a, b);
  EXPECT_FALSE(set.contains(b));
}

TEST(ClipboardEntry, ImageFileNamesArePlainUuidNames) {
  const std::pair<std::string, bool> cases[] = {
      {"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D.png", true},
      {"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d.png", true},
      {"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D.PNG", false},
      {"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D.png.png", false},
      {"../0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3.png", false},
      {"/etc/passwd", false},
      {"0A1B2C3D-4E5F-4A6B-8C7D/9E0F1A2B3C4D.png", false},
      {std::string("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D\0png", 40), false},
      {"", false},
  };
  // Only a UUID, in either case, plus a lower-case ".png" passes. The 40-byte case hides a NUL
  // before "png".
  for (const auto& [name, plain] : cases) EXPECT_EQ(isImageFileName(name), plain) << name;
  auto id = platform::Uuid::random();
  EXPECT_TRUE(isImageFileName(imageFileName(id)));
  EXPECT_EQ(imageFileName(id), id.uuidString() + ".png");
}

}  // namespace
}  // namespace orlune::clipboard
