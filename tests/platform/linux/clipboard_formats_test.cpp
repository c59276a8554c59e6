/*
 * Checks the clipboard format rules with fixed inputs and expected results. It covers which hint
 * values mark a copy as secret, which of the offered formats are read, and how the bytes read
 * become one PasteboardItem. It also covers how pasteboard types map to MIME types and back.
 * formatsToRead decides what to fetch, itemFrom turns the fetched (format, bytes) pairs into an
 * item, and mimeFor and typeFor translate type names in each direction.
 */
#include "platform/linux/clipboard_formats.h"

#include <gtest/gtest.h>

namespace orlune::platform::clipboard_formats {
namespace {

namespace pt = pasteboard_type;

// The cases expect a case-insensitive match of the whole word once surrounding white space is
// trimmed, so "secrets", "not secret", "sec ret" and the empty string are all rejected.
TEST(ClipboardFormatsTest, AHintMarksASecretInAnyCaseWithWhiteSpaceAround) {
  struct Case {
    const char* hint;
    bool secret;
  };
  for (const Case& c :
       {Case{"secret", true}, Case{"Secret", true}, Case{"SECRET", true}, Case{" secret\n", true},
        Case{"\tSecret ", true}, Case{"", false}, Case{"public", false}, Case{"secrets", false},
        Case{"not secret", false}, Case{"sec ret", false}})
    EXPECT_EQ(marksASecret(c.hint), c.secret) << '"' << c.hint << '"';
}

// The expected lists put the chosen image first, when images are allowed, then the single best
// text format, then other known formats, then names under customMimePrefix. Unknown names and the
// hint are dropped: PNG is chosen over BMP and JPEG, TIFF over GIF, UTF8_STRING over STRING, and
// "text/plain;charset=utf-8" over "text/plain".
TEST(ClipboardFormatsTest, ReadsOneImageTheBestTextAndTheKnownFormatsButNeverTheHint) {
  const std::string custom = std::string(customMimePrefix) + pt::internalMarker;
  struct Case {
    const char* what;
    std::vector<std::string> offered;
    bool images;
    std::vector<std::string> read;
  };
  const Case cases[] = {
      {"a terminal's text",
       {"TARGETS", "TIMESTAMP", "STRING", "TEXT", "UTF8_STRING", "COMPOUND_TEXT"},
       true,
       {"UTF8_STRING"}},
      {"Latin-1 alone", {"TARGETS", "STRING"}, true, {"STRING"}},
      {"a browser's picture",
       {"TARGETS", "text/html", "image/bmp", "image/jpeg", "image/png", "text/plain"},
       true,
       {"image/png", "text/plain", "text/html"}},
      {"the same without pictures",
       {"TARGETS", "text/html", "image/bmp", "image/jpeg", "image/png", "text/plain"},
       false,
       {"text/plain", "text/html"}},
      {"TIFF before GIF", {"image/gif", "image/tiff"}, true, {"image/tiff"}},
      {"a password manager's copy",
       {"TARGETS", "x-kde-passwordManagerHint", "text/plain;charset=utf-8", "text/plain"},
       true,
       {"text/plain;charset=utf-8"}},
      {"files and the program's own marker",
       {"text/uri-list", custom, "application/x-unknown", "UTF8_STRING"},
       true,
       {"UTF8_STRING", "text/uri-list", custom}},
  };
  // EXPECT_EQ compares the vectors element by element, so the order of the result is checked as
  // well as its contents.
  for (const Case& c : cases) EXPECT_EQ(formatsToRead(c.offered, c.images), c.read) << c.what;

  // A list of thousands of formats costs a dozen requests.
  std::vector<std::string> many{"UTF8_STRING"};
  // 5000 custom names plus one text format give 12 entries, so at most 11 custom formats are read
  // however many are offered.
  for (int i = 0; i < 5000; ++i) many.push_back(std::string(customMimePrefix) + std::to_string(i));
  EXPECT_EQ(formatsToRead(many, true).size(), 12u);
}

TEST(ClipboardFormatsTest, TheCopyBecomesOneItemOfThePasteboardsTypes) {
  // The length is given explicitly because the bytes contain zeros, and a construction from a
  // plain char pointer would stop at the first one.
  const std::string utf16Html("\xFF\xFE<\0b\0>\0\xE9\0", 10);
  // Pairs are fed in order: STRING comes first and wins the text slot, the uri-list yields only
  // its first file with the comment line skipped, and the prefixed name loses its prefix. The
  // "public" hint and the unknown format add no type.
  PasteboardItem item =
      itemFrom({{"image/png", "PNG"},
                {"STRING", "caf\xE9"},
                {"UTF8_STRING", "ignored: the first text read wins"},
                {"text/html", utf16Html},
                {"text/uri-list", "# a comment\r\nfile:///a.png\r\nfile:///b.png\r\n"},
                {std::string(customMimePrefix) + "com.example.mark", ""},
                {"x-kde-passwordManagerHint", "public"},
                {"application/x-unknown", "z"}});
  // Types appear in the order of the pairs that produced them, and the HTML is stored under
  // pt::rtfd.
  EXPECT_EQ(item.types(), (std::vector<std::string>{pt::png, pt::string, pt::rtfd, pt::fileURL,
                                                    "com.example.mark"}));
  EXPECT_EQ(item.data(pt::png), (Data{'P', 'N', 'G'}));
  // The Latin-1 STRING bytes come out as UTF-8.
  EXPECT_EQ(item.string(pt::string), "caf\xC3\xA9");
  EXPECT_EQ(item.string(pt::rtfd), "<b>\xC3\xA9");
  EXPECT_EQ(item.string(pt::fileURL), "file:///a.png");
  EXPECT_EQ(item.data("com.example.mark"), Data{});

  // A secret comes marked, as its owner marked it, so that the history never keeps it.
  PasteboardItem secret = itemFrom({{"x-kde-passwordManagerHint", "secret"}, {"UTF8_STRING", "pw"}});
  // A "secret" hint adds pt::concealed ahead of the text type, and the text is still kept.
  EXPECT_EQ(secret.types(), (std::vector<std::string>{pt::concealed, pt::string}));
  EXPECT_EQ(secret.string(pt::string), "pw");

  // Bytes that are no UTF-8 are mended, never passed on.
  EXPECT_EQ(itemFrom({{"UTF8_STRING", "a\xFF"}}).string(pt::string), "a\xEF\xBF\xBD");
  // No pairs at all give an empty item.
  EXPECT_TRUE(itemFrom({}).empty());
}

// Known types map to their MIME names and back, and any other type travels as customMimePrefix
// plus its name; the bare prefix and unknown MIME names map to no type.
TEST(ClipboardFormatsTest, TypesTravelUnderTheirMimeTypesAndTheRestUnderTheirNames) {
  EXPECT_EQ(mimeFor(pt::png), "image/png");
  EXPECT_EQ(mimeFor(pt::concealed), hint);
  EXPECT_EQ(mimeFor("com.example.mark"), std::string(customMimePrefix) + "com.example.mark");
  EXPECT_EQ(typeFor("text/html"), pt::rtfd);
  EXPECT_EQ(typeFor(std::string(customMimePrefix) + "com.example.mark"), "com.example.mark");
  EXPECT_EQ(typeFor(customMimePrefix), std::nullopt);
  EXPECT_EQ(typeFor("application/x-unknown"), std::nullopt);
}

}  // namespace
}  // namespace orlune::platform::clipboard_formats
