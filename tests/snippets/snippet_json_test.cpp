/*
 * Tests the snippet library's JSON reader and writer: encodeLibrary and decodeLibrary for whole
 * libraries, and encodeBlockArray and decodeBlockArray for one content list. Each test builds
 * TextSnippet values or raw JSON text and checks the result member for member. The tests cover
 * written member order and the legacy text and image copies, round trips, reading older records,
 * strict rejection of malformed input, number parsing, and nesting limits. Every decode goes
 * through the same fixed reading time.
 */
#include "snippets/snippet_json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "snippets/snippet_printers.h"

namespace orlune::snippets {
namespace {

using Block = SnippetContentBlock;
using platform::Data;
using platform::Uuid;

// Passed to every decode. A record with no createdAt takes this time, as the "Bare" fixture record
// shows.
constexpr TimePoint readingTime = 800000000.0;

Data dataOf(std::string_view s) {
  return Data(s.begin(), s.end());
}
std::string textOf(const Data& d) {
  return std::string(d.begin(), d.end());
}

// Decodes a whole library from a JSON string. An empty optional means the library could not be
// read.
std::optional<std::vector<TextSnippet>> read(std::string_view json) {
  return decodeLibrary(dataOf(json), readingTime);
}

// Loads a fixture file as raw bytes from the snippets folder under the directory the build passes
// in as ORLUNE_TEST_DATA_DIR.
Data fixture(const std::string& name) {
  auto folder = std::filesystem::path(ORLUNE_TEST_DATA_DIR);
  std::ifstream in(folder / "snippets" / name, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return dataOf(buffer.str());
}

// Raw bytes used as image payloads. Tests compare them byte for byte after encoding and decoding.
const Data pngBytes{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
const Data gifBytes = dataOf("GIF89a");

// Pins the exact output: members in a fixed order, an uppercase id, whole times written with ".0",
// and each image payload written both inside content and in the legacy "images" array.
TEST(SnippetJson, WritesMembersInOrderWithLegacyCopies) {
  SnippetImagePayload gif{gifBytes, "com.compuserve.gif", "w.gif"};
  TextSnippet s(*Uuid::parse("6f1c2b7e-9a4d-4e21-b0c3-5d8e7f6a1b2c"), "Note", "n",
                {Block::text("Hi"), Block::image(gif)}, 1.5, 2);
  const std::string image =
      R"({"data":"R0lGODlh","typeIdentifier":"com.compuserve.gif","filename":"w.gif"})";
  EXPECT_EQ(textOf(encodeLibrary({s})),
            R"([{"id":"6F1C2B7E-9A4D-4E21-B0C3-5D8E7F6A1B2C","title":"Note","shortcut":"n",)"
            R"("content":[{"kind":"text","text":"Hi"},{"kind":"image","image":)" +
                image + R"(}],"text":"Hi","images":[)" + image +
                R"(],"createdAt":1.5,"updatedAt":2.0}])");

  // Without text or images the legacy members are still written, empty.
  TextSnippet empty(Uuid(), "E", "", {}, 0, 0, 3.25);
  // lastUsedAt is written only when set. The first snippet leaves it out, and this one writes
  // 3.25.
  EXPECT_EQ(textOf(encodeLibrary({empty})),
            R"([{"id":"00000000-0000-0000-0000-000000000000","title":"E","shortcut":"",)"
            R"("content":[],"text":"","images":[],"createdAt":0.0,"updatedAt":0.0,)"
            R"("lastUsedAt":3.25}])");
}

TEST(SnippetJson, LibraryRoundTrips) {
  // The times carry many significant digits and one is negative, so an exact match after the round
  // trip requires the writer to emit enough digits to rebuild each double.
  std::vector<TextSnippet> library{
      TextSnippet(Uuid::random(), "Mixed", "mx",
                  {Block::text("line one\nline \"two\" \u00e9\U0001F600"),
                   Block::image({pngBytes, "public.png", std::nullopt}), Block::text("tail"),
                   Block::image({gifBytes, "com.compuserve.gif", "a.gif"})},
                  700000000.123456789, 700000123.987654321, 700000999.000001),
      TextSnippet(Uuid::random(), "Plain", "", {Block::text("x")}, -5.5, 1e9),
      TextSnippet(Uuid::random(), "Empty", "", {}, 0, 0),
  };
  auto decoded = decodeLibrary(encodeLibrary(library), readingTime);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, library);

  // The block-array pair round-trips alone too. An empty library comes back as an empty vector,
  // not as a failure.
  EXPECT_EQ(decodeBlockArray(encodeBlockArray(library[0].content)), library[0].content);
  EXPECT_EQ(decodeLibrary(encodeLibrary({}), readingTime), std::vector<TextSnippet>{});
}

// Older records have no "content". Their text comes first, then their images, and a missing
// updatedAt or createdAt is filled from another time.
TEST(SnippetJson, LegacyRecordsReadFromTheirTextAndImages) {
  auto library = decodeLibrary(fixture("legacy-library.json"), readingTime);
  ASSERT_TRUE(library);
  ASSERT_EQ(library->size(), 4u);
  SnippetImagePayload png{pngBytes, "public.png", std::nullopt};
  SnippetImagePayload wave{gifBytes, "com.compuserve.gif", "wave.gif"};
  SnippetImagePayload gif{gifBytes, "com.compuserve.gif", std::nullopt};

  const auto& greeting = (*library)[0];
  EXPECT_EQ(greeting.id(), *Uuid::parse("6F1C2B7E-9A4D-4E21-B0C3-5D8E7F6A1B2C"));
  EXPECT_EQ(greeting.shortcut, "hi");
  EXPECT_EQ(greeting.content,
            (SnippetContent{Block::text("Hello"), Block::image(png), Block::image(wave)}));
  // These fixture times are read back unchanged.
  EXPECT_EQ(greeting.createdAt, 700000000.5);
  EXPECT_EQ(greeting.updatedAt, 700000100.0);
  EXPECT_EQ(greeting.lastUsedAt, 700000200.25);

  const auto& pictures = (*library)[1];
  EXPECT_EQ(pictures.shortcut, "");
  EXPECT_EQ(pictures.content, (SnippetContent{Block::image(png), Block::image(gif)}));
  EXPECT_EQ(pictures.updatedAt, 700000000.0);  // falls back to createdAt

  // "image" wins over "images".
  const auto& single = (*library)[2];
  EXPECT_EQ(single.content, (SnippetContent{Block::text("Caption"),
                                            Block::image({pngBytes, "public.png", "one.png"})}));
  EXPECT_EQ(single.lastUsedAt, std::nullopt);

  const auto& bare = (*library)[3];
  EXPECT_EQ(bare.title, "Bare");
  EXPECT_TRUE(bare.content.empty());
  // Both times fall back to the reading time when the record holds neither.
  EXPECT_EQ(bare.createdAt, readingTime);
  EXPECT_EQ(bare.updatedAt, readingTime);
  EXPECT_EQ(bare.lastUsedAt, std::nullopt);

  // Written back, every record carries its content and the legacy copies.
  auto rewritten = nlohmann::json::parse(textOf(encodeLibrary(*library)));
  EXPECT_EQ(rewritten[0]["content"].size(), 3u);
  EXPECT_EQ(rewritten[0]["text"], "Hello");
  EXPECT_EQ(rewritten[0]["images"].size(), 2u);
  // A legacy "image" member is read but never written back; only "images" is.
  EXPECT_FALSE(rewritten[2].contains("image"));
  EXPECT_EQ(decodeLibrary(encodeLibrary(*library), readingTime), library);
}

// A "content" member, even an empty one, makes "text" and "images" unused, so the malformed
// "images" value here does not fail the read. Adjacent text blocks merge: "a", "" and "b" become
// "ab", and an empty text block adds nothing.
TEST(SnippetJson, ContentWinsOverLegacyMembersAndIsNormalised) {
  auto library =
      read(R"([{"id":"11111111-2222-4333-8444-555555555555","title":"T","text":"old",)"
           R"("images":"not even an array","content":[]},)"
           R"({"id":"11111111-2222-4333-8444-555555555556","title":"U","content":[)"
           R"({"kind":"text","text":"a"},{"kind":"text","text":""},{"text":"b","kind":"text"},)"
           R"({"kind":"image","image":{"data":"R0lGODlh","typeIdentifier":"x"}},)"
           R"({"kind":"text","text":"c"}]}])");
  ASSERT_TRUE(library);
  EXPECT_TRUE((*library)[0].content.empty());
  EXPECT_EQ((*library)[1].content,
            (SnippetContent{Block::text("ab"), Block::image({gifBytes, "x", std::nullopt}),
                            Block::text("c")}));
}

// The reader has no partial success. A single bad record after a good one makes decodeLibrary
// return nothing. The cases cover a missing or badly formed id, wrong member types, an unknown or
// differently cased kind, an image without typeIdentifier, and Base64 with a line break or a wrong
// length.
TEST(SnippetJson, OneMalformedRecordMakesTheLibraryUnreadable) {
  const std::string good = R"({"id":"11111111-2222-4333-8444-555555555555","title":"Good"})";
  const std::string id = R"("id":"11111111-2222-4333-8444-555555555556")";
  const std::string bad[] = {
      R"({"title":"no id"})",
      R"({"id":"not-a-uuid","title":"t"})",
      R"({"id":"11111111222243338444555555555556","title":"t"})",
      R"({"id":42,"title":"t"})",
      "{" + id + "}",
      "{" + id + R"(,"title":7})",
      "{" + id + R"(,"title":"t","shortcut":1})",
      "{" + id + R"(,"title":"t","text":false})",
      "{" + id + R"(,"title":"t","createdAt":"yesterday"})",
      "{" + id + R"(,"title":"t","content":{}})",
      "{" + id + R"(,"title":"t","content":[{"kind":"video","text":"x"}]})",
      "{" + id + R"(,"title":"t","content":[{"kind":"Text","text":"x"}]})",
      "{" + id + R"(,"title":"t","content":[{"text":"x"}]})",
      "{" + id + R"(,"title":"t","content":[{"kind":"text","text":3}]})",
      "{" + id + R"(,"title":"t","content":[{"kind":"image"}]})",
      "{" + id + R"(,"title":"t","content":[{"kind":"image","image":{"data":"R0lGODlh"}}]})",
      "{" + id + R"(,"title":"t","images":[{"data":"R0lG\nODlh","typeIdentifier":"x"}]})",
      "{" + id + R"(,"title":"t","images":[{"data":"R0lGODl","typeIdentifier":"x"}]})",
      "{" + id + R"(,"title":"t","image":{"data":"R0lGODlh","typeIdentifier":"x","filename":1}})",
      R"("just a string")",
  };
  ASSERT_TRUE(read("[" + good + "]"));
  // The good record alone reads, so each failure comes from the appended record.
  for (const auto& record : bad) EXPECT_FALSE(read("[" + good + "," + record + "]")) << record;
  // The top level must be an array; a single record object is refused, as are truncated and empty
  // text.
  EXPECT_FALSE(read(R"({"id":"11111111-2222-4333-8444-555555555555","title":"t"})"));
  EXPECT_FALSE(read("[" + good));
  EXPECT_FALSE(read(""));
}

// The reader takes members one by one as they come, so order and repetition must not
// change what a record says.
TEST(SnippetJson, MembersReadInAnyOrderAndTheFirstOfARepeatedKeyCounts) {
  const SnippetImagePayload gif{gifBytes, "x", std::nullopt};
  const struct {
    std::string members;
    SnippetContent content;
  } cases[] = {
      {R"("content":[{"text":"a","kind":"text"},)"
       R"({"image":{"typeIdentifier":"x","data":"R0lGODlh"},"kind":"image"}])",
       {Block::text("a"), Block::image(gif)}},
      {R"("image":{"data":"!!"},"images":7,"content":[{"kind":"text","text":"c"}])",
       {Block::text("c")}},
      {R"("images":[7],"image":{"data":"R0lGODlh","typeIdentifier":"x"},"text":"t")",
       {Block::text("t"), Block::image(gif)}},
      {R"("content":null,"content":[{"kind":"text","text":"no"}],"text":"legacy")",
       {Block::text("legacy")}},
      {R"("content":[{"kind":"text","text":"a","image":5,"kind":"image"}])", {Block::text("a")}},
      {R"("content":[{"text":5,"image":{"data":"R0lGODlh","typeIdentifier":"x"},"kind":"image"}])",
       {Block::image(gif)}},
      // Escapes in keys and in Base64 read as what they stand for.
      {R"("\u0063ontent":[{"kind":"image","image":{"data":"R0lG\/\/\/\/","typeIdentifier":"x"}}])",
       {Block::image({Data{'G', 'I', 'F', 0xFF, 0xFF, 0xFF}, "x", std::nullopt})}},
  };
  // Each case ends with a second "title", and the first one, "T", must be kept. In the
  // "content":null case the null comes first and counts, so the record is read from its legacy
  // "text".
  for (const auto& c : cases) {
    auto library = read(R"([{"id":"11111111-2222-4333-8444-555555555555","title":"T",)" +
                        c.members + R"(,"title":"second"}])");
    ASSERT_TRUE(library) << c.members;
    EXPECT_EQ((*library)[0].title, "T");
    EXPECT_EQ((*library)[0].content, c.content) << c.members;
  }
}

// An absent expected time means the library must fail to read.
TEST(SnippetJson, TimesReadAsTheNumbersTheJsonHolds) {
  const struct {
    std::string number;
    std::optional<TimePoint> time;  // absent: the library is unreadable
  } cases[] = {
      {"-0", 0.0},
      {"1E5", 1e5},
      {"1000000000123456789012345678901234.0", 1.0000000001234568e33},
      {"9007199254740993", 9007199254740992.0},
      {"0.200000000000000000020000001", 0.2},
      {"0.0e-3200000000007000000000000000001", 0.0},
      {"1e-400", 0.0},
      {"123456789012345678901234", std::nullopt},
      {"1e400", std::nullopt},
      {"0.200000000000000000020000001e320", std::nullopt},
      {"01", std::nullopt},
      {"1.", std::nullopt},
  };
  for (const auto& c : cases) {
    auto library = read(R"([{"id":"11111111-2222-4333-8444-555555555555","title":"T",)"
                        R"("createdAt":)" +
                        c.number + "}]");
    ASSERT_EQ(library.has_value(), c.time.has_value()) << c.number;
    if (!library) continue;
    EXPECT_EQ((*library)[0].createdAt, *c.time) << c.number;
    // "-0" must be stored as positive zero.
    EXPECT_FALSE(std::signbit((*library)[0].createdAt)) << c.number;
  }
}

// Parts of the text that no snippet uses are still JSON that must be well formed, as a
// full parse demands: a damaged file is set aside, not half read.
TEST(SnippetJson, JsonThatIsNotWellFormedAnywhereMakesTheLibraryUnreadable) {
  // The bad values include a trailing comma, truncated literals, a leading zero, an out-of-range
  // number, a bad escape, a lone surrogate, a raw control character, and an invalid UTF-8 byte.
  const std::string bad[] = {
      "[1,]",
      "[,1]",
      "[1 2]",
      R"({"a" 1})",
      R"({"a":1,})",
      R"({1:2})",
      "tru",
      "nul",
      "falsey",
      "01",
      "-",
      "1e400",
      "123456789012345678901234",
      R"("\x")",
      R"("\ud800")",
      "\"a\x01\"",
      "\"\xFF\"",
      R"({"\ud800":1})",
  };
  const std::string id = R"("id":"11111111-2222-4333-8444-555555555555","title":"T")";
  // Each value is placed where the reader uses nothing: an unknown member of a record, an element
  // of "images" that "content" overrides, and an unknown member of a block.
  const auto places = [&](const std::string& v) {
    return std::vector<std::string>{
        "[{" + id + R"(,"note":)" + v + "}]",
        "[{" + id + R"(,"content":[],"images":[)" + v + "]}]",
        "[{" + id + R"(,"content":[{"kind":"text","text":"a","note":)" + v + "}]}]",
    };
  };
  // Well-formed values in those places are skipped without harm.
  for (const auto& json : places(R"({"a":[1,-0.5e3,true,false,null,"\u00e9\/"]})"))
    EXPECT_TRUE(read(json)) << json;
  for (const auto& v : bad)
    for (const auto& json : places(v)) EXPECT_FALSE(read(json)) << json;
  EXPECT_TRUE(decodeBlockArray(R"([{"kind":"text","text":"a","note":[{}]}])"));
  EXPECT_FALSE(decodeBlockArray(R"([{"kind":"text","text":"a","note":[1,]}])"));

  // Anything but whitespace after the top-level value makes the read fail, for both entry points.
  for (const std::string tail : {" x", "]", " []", ","}) {
    EXPECT_FALSE(read("[{" + id + "}]" + tail)) << tail;
    EXPECT_FALSE(decodeBlockArray("[]" + tail)) << tail;
  }
  EXPECT_TRUE(read("[{" + id + "}] \n"));
}

// The limit counts every open container. The library's array and the record's object add 2, so a
// note nested 1021 deep reaches 1023 and reads, while 1022 reaches 1024 and is refused. Unclosed
// brackets fail the same way.
TEST(SnippetJson, NestingIsLimitedAsAFullParseLimitsIt) {
  const auto nested = [](int depth) {
    return std::string(depth, '[') + "1" + std::string(depth, ']');
  };
  const auto record = [](const std::string& note) {
    return R"([{"id":"11111111-2222-4333-8444-555555555555","title":"T","note":)" + note + "}]";
  };
  // The record and the library's array hold the note: 1,024 containers in all refuse it.
  EXPECT_TRUE(read(record(nested(1021))));
  EXPECT_FALSE(read(record(nested(1022))));
  EXPECT_FALSE(read(record(nested(100000))));
  EXPECT_FALSE(read(record(std::string(100000, '['))));
}

// Bytes that are not valid UTF-8 are each written as U+FFFD, so the output stays valid JSON and
// reads back with the replacement character.
TEST(SnippetJson, TextThatIsNotUtf8IsWrittenReadably) {
  TextSnippet s(Uuid(), "Bad \xC3", "",
                {Block::text("a\xFF"
                             "b")},
                0, 0);
  auto decoded = decodeLibrary(encodeLibrary({s}), readingTime);
  ASSERT_TRUE(decoded);
  EXPECT_EQ((*decoded)[0].title, "Bad \uFFFD");
  EXPECT_EQ((*decoded)[0].text(),
            "a\uFFFD"
            "b");
  EXPECT_EQ(encodeBlockArray({Block::text("\xFF")}), R"([{"kind":"text","text":")"
                                                     "\uFFFD"
                                                     R"("}])");
}

}  // namespace
}  // namespace orlune::snippets
