/*
 * Tests SettingsBackup, which writes settings and snippets to a TOML file and reads them back.
 * toml writes a header, the eleven defaults and the snippets, and exportTo saves that text to
 * disk. importFrom parses, checks every table and applies settings only if all of them pass; a
 * failure throws backup::Error and changes nothing. parseValue covers the grammar of a single
 * value. apply writes only settings of the right kind and form. imagePayloads and snippet rebuild
 * images and snippets from one table. Sample files and their expected outcomes come from a data
 * folder.
 */
#include "settings/settings_backup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <fstream>
#include <sstream>

#include "app/defaults.h"
#include "platform/atomic_file.h"
#include "platform/base64.h"
#include "platform/text.h"
#include "snippets/snippet_json.h"
#include "snippets/snippet_printers.h"
#include "snippets/snippet_store.h"
#include "support/sim_fixture.h"
#include "support/temp_folder.h"

namespace orlune::settings {
namespace {

namespace backup = SettingsBackup;
using snippets::SnippetContentBlock;
using snippets::SnippetImagePayload;
using snippets::SnippetStore;
using snippets::TextSnippet;

// Holds the sample backup files and the expected.tsv list of their outcomes.
const std::filesystem::path dataDir = std::filesystem::path(ORLUNE_TEST_DATA_DIR) / "backup";

// A 1 x 1 PNG.
platform::Data pngBytes() {
  // Dereferenced without a check, so this relies on the literal decoding.
  return *platform::base64Decode(
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP4z8DwHwAFAAIBpfLXwQAAAABJRU5ErkJggg==");
}

SnippetImagePayload png(std::optional<std::string> name) {
  // The filename is optional, so tests cover images with a name and without one.
  return {pngBytes(), "public.png", std::move(name)};
}

// Seconds since 2001 for a time with whole milliseconds.
constexpr snippets::TimePoint t0 = 800000000.123;

class BackupTest : public testing::SimDesktopTest {
 protected:
  BackupTest() {
    platform::text::setCurrentLocale("en_US");
    registerCmdTabDefaults();
    SnippetStore::resetShared();
  }
  ~BackupTest() override { SnippetStore::resetShared(); }

  std::filesystem::path write(const std::string& name, const std::string& text) {
    auto path = folder / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Gives "imported" when nothing throws, so a test that expects an error text fails with a
  // readable difference.
  std::string importError(const std::string& text) {
    try {
      backup::importFrom(write("in.toml", text));
    } catch (const backup::Error& e) {
      return e.errorDescription();
    }
    return "imported";
  }

  testing::TempFolder folder;
};

TEST_F(BackupTest, FreshUserExportsHeaderAndElevenSettingsOnly) {
  // The half second on the wall clock shows up as ".500" in exported_at.
  desktop.dispatch.setWallClockStart(1797422400.5);  // 2026-12-16 12:00:00.500 UTC
  // With an empty library only the defaults are written. They come in the groups used by eleven
  // below: booleans, integers, string, string arrays, then the two JSON-object settings written as
  // JSON text inside strings.
  EXPECT_EQ(backup::toml({}),
            "# orlune settings export\n"
            "version = 1\n"
            "exported_at = \"2026-12-16T12:00:00.500Z\"\n"
            "\n"
            "[defaults]\n"
            "switcherEnabled = true\n"
            "mouseScrollNavigationEnabled = false\n"
            "launchAtLoginEnabled = true\n"
            "snippetExpansionEnabled = true\n"
            "launcherHotKeyKeyCode = 49\n"
            "launcherHotKeyModifiers = 524288\n"
            "snippetExpansionTrigger = \";\"\n"
            "launcherRecentApps = []\n"
            "windowCommandsDisabled = []\n"
            "launcherWindowPositions = \"{}\"\n"
            "windowCommandShortcuts = \"{}\"\n");
}

TEST_F(BackupTest, EveryFileOfTheCollectionGivesItsOutcome) {
  std::ifstream manifest(dataDir / "expected.tsv");
  ASSERT_TRUE(manifest);
  std::string line;
  int files = 0;
  // Each line holds a file name, a tab, and either "ok N" with the snippet count or "error" with
  // the message. Blank lines and "#" lines are skipped.
  while (std::getline(manifest, line)) {
    if (line.empty() || line[0] == '#') continue;
    auto tab = line.find('\t');
    std::string file = line.substr(0, tab), expected = line.substr(tab + 1);
    SCOPED_TRACE(file);
    ++files;
    // Sets a known value before each file, so the snapshot below can catch any change a failed
    // import makes.
    desktop.defaults.set("switcherEnabled", true);
    auto before = desktop.defaults.storedSnapshot();
    std::string outcome;
    try {
      outcome = "ok " + std::to_string(backup::importFrom(dataDir / file).size());
    } catch (const backup::Error& e) {
      outcome = "error " + e.errorDescription();
      // A failing import must leave the stored defaults exactly as they were.
      EXPECT_EQ(desktop.defaults.storedSnapshot(), before) << "a failed import changed settings";
    }
    EXPECT_EQ(outcome, expected);
  }
  // Keeps an empty or unread manifest from passing with no checks.
  EXPECT_GT(files, 0);
}

TEST_F(BackupTest, LineEndsOfEveryKindKeepLineNumbersTrue) {
  for (std::string end : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(::testing::PrintToString(end));
    EXPECT_EQ(importError("# c" + end + end + "[defaults]" + end + "bad line" + end),
              "Invalid TOML near line 4.");
  }
  // A trailing CR LF pair is one line end, not two.
  EXPECT_EQ(importError("[defaults]\r\n\r\nx = 1\r\ny\r\n"), "Invalid TOML near line 4.");
}

TEST_F(BackupTest, ValueGrammar) {
  struct Case {
    std::string text;
    std::optional<backup::Value> value;  // absent: invalid
  };
  const std::vector<Case> cases = {
      {"true", true},
      {"false", false},
      {"True", std::nullopt},
      {"-42", std::int64_t{-42}},
      {"+5", std::int64_t{5}},
      {"007", std::int64_t{7}},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
      {"9223372036854775808", std::nullopt},
      {"+-5", std::nullopt},
      {"1.5", std::nullopt},
      {"", std::nullopt},
      {"\"a\\tb\\n\\r\\\"\\\\\"", std::string("a\tb\n\r\"\\")},
      {"\"\\u0001\\u007f\\u00E9\"", std::string("\x01\x7f\xC3\xA9")},
      {"\"\\u12\"", std::nullopt},
      {"\"\\uDFFF\"", std::nullopt},
      {"\"ends with backslash\\", std::nullopt},
      {"\"x\" \t", std::string("x")},
      {"\"x\" y", std::nullopt},
      {"[]", std::vector<std::string>{}},
      {"[ \"a\" , \"b\" , ]", std::vector<std::string>{"a", "b"}},
      {"[\"a\" \"b\"]", std::nullopt},
      {"[,]", std::nullopt},
      {"[\"a\"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      // The line number passed here must appear in the error text.
      auto v = backup::parseValue(c.text, 7);
      ASSERT_TRUE(c.value.has_value()) << "accepted";
      EXPECT_EQ(v, *c.value);
    } catch (const backup::Error& e) {
      EXPECT_FALSE(c.value.has_value()) << e.errorDescription();
      EXPECT_EQ(e.errorDescription(), "Invalid value near line 7.");
    }
  }
}

TEST_F(BackupTest, ExportThenImportGivesBackSnippetsAndSettings) {
  // Mixes quotes, backslashes, tabs, CR and LF, combining marks, an emoji, control bytes and DEL
  // so that every escaping path is used.
  const std::string awkward = "q\"b\\t\tl\nc\rr\"\u0301\\\u0301 \U0001F600 \x01\x1f\x7f end";
  // Covers images with and without a filename, an empty title and shortcut, content with no
  // blocks, and a last-used time on the first snippet.
  std::vector<TextSnippet> library = {
      TextSnippet(platform::Uuid::random(), awkward, "sig",
                  {SnippetContentBlock::text(awkward), SnippetContentBlock::image(png("a.png")),
                   SnippetContentBlock::image(png(std::nullopt)), SnippetContentBlock::text("tail")},
                  t0, t0 + 1.5, t0 + 2.25),
      TextSnippet(platform::Uuid::random(), "", "", {SnippetContentBlock::text("plain")}, t0, t0),
      // Content the store allows but a backup once could not restore.
      TextSnippet(platform::Uuid::random(), "Empty", "", {}, t0, t0),
  };
  desktop.defaults.set("switcherEnabled", false);
  desktop.defaults.set("launcherHotKeyModifiers", std::int64_t{0x100000 | 0x20000});
  desktop.defaults.set("snippetExpansionTrigger", "/");
  desktop.defaults.set("launcherRecentApps", platform::stringArrayValue({"com.example.a", "web:x"}));
  desktop.defaults.set("windowCommandsDisabled", platform::stringArrayValue({"center"}));
  desktop.defaults.set("launcherWindowPositions",
                       platform::Dictionary{{"1", platform::Array{10.5, std::int64_t{20}}}});
  desktop.defaults.set("windowCommandShortcuts",
                       platform::Dictionary{{"leftHalf", platform::Array{std::int64_t{123}, std::int64_t{0x40000}}}});
  // Reads all eleven exported keys, group by group in export order, so values before and after the
  // round trip can be compared.
  auto eleven = [&] {
    std::vector<std::optional<platform::Value>> values;
    for (auto keys : {std::vector<std::string_view>(backup::boolKeys.begin(), backup::boolKeys.end()),
                      std::vector<std::string_view>(backup::intKeys.begin(), backup::intKeys.end()),
                      std::vector<std::string_view>(backup::stringKeys.begin(), backup::stringKeys.end()),
                      std::vector<std::string_view>(backup::stringArrayKeys.begin(), backup::stringArrayKeys.end()),
                      std::vector<std::string_view>(backup::jsonObjectKeys.begin(), backup::jsonObjectKeys.end())})
      for (auto key : keys) values.push_back(desktop.defaults.object(key));
    return values;
  };
  auto exported = eleven();
  auto path = folder / "backup.toml";
  backup::exportTo(path, library);
  // The backup is readable and writable by its owner only.
  EXPECT_EQ(testing::fileMode(path), 0600u);

  // Removes the seven keys that differ from their defaults, so only the import can bring those
  // values back.
  for (auto key : {"switcherEnabled", "launcherHotKeyModifiers", "snippetExpansionTrigger",
                   "launcherRecentApps", "windowCommandsDisabled", "launcherWindowPositions", "windowCommandShortcuts"})
    desktop.defaults.remove(key);
  auto imported = backup::importFrom(path);
  // Snippets compare whole, ids and every timestamp included.
  EXPECT_EQ(imported, library);
  EXPECT_EQ(eleven(), exported);
}

TEST_F(BackupTest, FileReadsTheSameInAnOutsideTomlReader) {
  // Skipped when no python3 with tomllib is available.
  if (std::system("python3 -c 'import tomllib' 2>/dev/null") != 0) GTEST_SKIP() << "no python3 tomllib";
  const std::string awkward = "q\"b\\t\tl\nc\rr\"\u0301\\\u0301 \U0001F600 \x01\x1f\x7f";
  std::vector<TextSnippet> library = {
      TextSnippet(platform::Uuid::random(), awkward, "s-1",
                  {SnippetContentBlock::text(awkward), SnippetContentBlock::image(png("p.png"))},
                  t0, t0),
      TextSnippet(platform::Uuid::random(), "", "", {SnippetContentBlock::text("x")}, t0, t0)};
  auto path = folder / "outside.toml";
  backup::exportTo(path, library);
  // Python prints what it read as JSON; compare every value with the library.
  auto out = folder / "read.json";
  std::string cmd = "python3 -c 'import tomllib,json,sys; json.dump(tomllib.load(open(sys.argv[1],\"rb\")), open(sys.argv[2],\"w\"))' '" +
                    path.string() + "' '" + out.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  auto read = nlohmann::json::parse(platform::readWholeFile(out).contents);
  EXPECT_EQ(read["version"], 1);
  EXPECT_EQ(read["defaults"]["launcherHotKeyModifiers"], 524288);
  ASSERT_EQ(read["snippets"].size(), 2u);
  for (std::size_t i = 0; i < library.size(); ++i) {
    const auto& s = read["snippets"][i];
    EXPECT_EQ(s["id"], library[i].id().uuidString());
    EXPECT_EQ(s["title"], library[i].title);
    EXPECT_EQ(s["text"], library[i].text());
    // content_data is the base64 form of the encoded block array, so decoding it must give back
    // the same content.
    auto content = platform::base64Decode(s["content_data"].get<std::string>());
    ASSERT_TRUE(content);
    EXPECT_EQ(snippets::decodeBlockArray(std::string(content->begin(), content->end())), library[i].content);
  }
  EXPECT_EQ(read["snippets"][0]["shortcut"], "s-1");
  // An empty shortcut is left out of the file instead of being written as "".
  EXPECT_FALSE(read["snippets"][1].contains("shortcut"));
  // image_data carries the image bytes as base64.
  EXPECT_EQ(read["snippets"][0]["image_data"][0], platform::base64Encode(pngBytes()));
}

TEST_F(BackupTest, SettingsAreAppliedOnlyWithTheirKindAndForm) {
  desktop.defaults.set("launcherWindowPositions", platform::Dictionary{{"1", platform::Array{1.0, 2.0}}});
  desktop.defaults.set("windowCommandShortcuts", platform::Dictionary{{"x", platform::Array{1, 2}}});
  desktop.defaults.set("switcherEnabled", true);
  // Each entry has its own rule. An integer for a boolean is ignored, and a negative key code is
  // kept as it is. Text where a list is expected leaves the key unset. The JSON "{}" becomes an
  // empty dictionary, a JSON array is no object so the setting stays, and an unknown key is never
  // stored.
  backup::Table t{{"switcherEnabled", std::int64_t{0}},  // wrong kind: untouched
                  {"launcherHotKeyKeyCode", std::int64_t{-3}},  // written as read
                  {"snippetExpansionTrigger", std::string("#")},
                  {"launcherRecentApps", std::string("not a list")},
                  {"launcherWindowPositions", std::string("{}")},
                  {"windowCommandShortcuts", std::string("[1, 2]")},
                  {"unknownKey", true}};
  backup::apply(t);
  EXPECT_EQ(desktop.defaults.boolean("switcherEnabled"), true);
  EXPECT_EQ(desktop.defaults.integer("launcherHotKeyKeyCode"), -3);
  // "#" is not applied, so the trigger keeps its default ";". "off" is applied below.
  EXPECT_EQ(desktop.defaults.string("snippetExpansionTrigger"), ";");
  EXPECT_FALSE(desktop.defaults.storedObject("launcherRecentApps"));
  EXPECT_EQ(desktop.defaults.dictionary("launcherWindowPositions"), platform::Dictionary{});
  EXPECT_EQ(desktop.defaults.dictionary("windowCommandShortcuts"),
            (platform::Dictionary{{"x", platform::Array{1, 2}}}));
  EXPECT_FALSE(desktop.defaults.storedObject("unknownKey"));

  // A null inside a shortcut array, or a number too large for a double, rejects the whole
  // dictionary and leaves the setting as it was.
  backup::apply({{"snippetExpansionTrigger", std::string("off")},
                 {"windowCommandShortcuts", std::string("{\"a\": [1, null]}")},
                 {"launcherWindowPositions", std::string("{\"1\": [1e999, 2]}")}});
  EXPECT_EQ(desktop.defaults.string("snippetExpansionTrigger"), "off");
  EXPECT_EQ(desktop.defaults.dictionary("windowCommandShortcuts"),
            (platform::Dictionary{{"x", platform::Array{1, 2}}}));
  EXPECT_EQ(desktop.defaults.dictionary("launcherWindowPositions"), platform::Dictionary{});
}

TEST_F(BackupTest, DictionarySettingsWithoutJsonFormExportAsEmptyObject) {
  // The result is "{}" when there is no value, when the value is not a dictionary, or when the
  // dictionary holds data, NaN or text that is not UTF-8.
  EXPECT_EQ(backup::jsonString(std::nullopt), "{}");
  EXPECT_EQ(backup::jsonString(platform::Value(5)), "{}");
  EXPECT_EQ(backup::jsonString(platform::Value(platform::Dictionary{{"a", platform::Data{1}}})), "{}");
  EXPECT_EQ(backup::jsonString(platform::Value(platform::Dictionary{{"a", std::nan("")}})), "{}");
  EXPECT_EQ(backup::jsonString(platform::Value(platform::Dictionary{{"a", std::string("\xff")}})), "{}");
  // Valid dictionaries are written compact with their keys sorted, "a" before "b".
  EXPECT_EQ(backup::jsonString(platform::Value(platform::Dictionary{
                {"b", platform::Array{std::int64_t{1}, 2.5}}, {"a", true}})),
            "{\"a\":true,\"b\":[1,2.5]}");
}

TEST_F(BackupTest, ImageArraysSkipBrokenEntriesAndKeepOnlyImageTypes) {
  // Broken entries in the sample file are skipped, and the two good images keep their order.
  auto imported = backup::importFrom(dataDir / "image-arrays.toml");
  ASSERT_EQ(imported.size(), 1u);
  auto images = imported[0].images();
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].filename, "a.png");
  EXPECT_EQ(images[1].filename, "c.png");

  const std::string b64 = platform::base64Encode(pngBytes());
  // The first entry has PNG bytes under a file-url type, so its type comes from the bytes and its
  // path is cut to the last name. The HEIC entry keeps its type, and its empty name becomes no
  // name. The junk bytes under a file-url type are dropped.
  backup::Table table{{"image_data", std::vector<std::string>{b64, b64, platform::base64Encode(std::string("junk"))}},
                      {"image_types", std::vector<std::string>{"public.file-url", "public.heic", "public.file-url"}},
                      {"image_filenames", std::vector<std::string>{"../../etc/x.png", "", "y"}}};
  auto payloads = backup::imagePayloads(table);
  ASSERT_EQ(payloads.size(), 2u);
  EXPECT_EQ(payloads[0].typeIdentifier, "public.png");  // detected from the bytes
  EXPECT_EQ(payloads[0].filename, "x.png");             // a name, never a path
  EXPECT_EQ(payloads[1].typeIdentifier, "public.heic");  // an image type stays
  EXPECT_EQ(payloads[1].filename, std::nullopt);

  // The single-image form of older files.
  auto single = backup::imagePayloads({{"image_data", b64}, {"image_type", std::string("public.png")},
                                       {"image_filename", std::string("")}});
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].filename, "");
}

TEST_F(BackupTest, PicturesOfEveryImageTypeStayWhetherOrNotTheyDecodeHere) {
  // Bytes of no format this program reads, and no magic number it knows.
  const platform::Data opaque = {0x00, 0x00, 0x00, 0x1C, 'f', 't', 'y', 'p', 'x', 'y', 'z', 0x01};
  struct Case {
    std::string type;
    bool kept;
  };
  // Image types, matched without regard to case and including the camera-raw types, are kept.
  // Non-image types and the empty type are dropped.
  const std::vector<Case> cases = {
      {"public.png", true},           {"public.jpeg", true},
      {"com.compuserve.gif", true},   {"public.tiff", true},
      {"com.microsoft.bmp", true},    {"com.microsoft.ico", true},
      {"public.heic", true},          {"public.heif", true},
      {"public.avif", true},          {"PUBLIC.AVIF", true},
      {"org.webmproject.webp", true}, {"public.jpeg-2000", true},
      {"public.svg-image", true},     {"public.image", true},
      {"public.camera-raw-image", true}, {"com.adobe.raw-image", true},
      {"com.canon.cr3-raw-image", true}, {"com.nikon.raw-image", true},
      {"com.sony.arw-raw-image", true},  {"com.fuji.raw-image", true},
      {"public.file-url", false},     {"public.plain-text", false},
      {"com.adobe.pdf", false},       {"public.data", false},
      {"public.movie", false},        {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    auto arrays = backup::imagePayloads(
        {{"image_data", std::vector<std::string>{platform::base64Encode(opaque)}},
         {"image_types", std::vector<std::string>{c.type}},
         {"image_filenames", std::vector<std::string>{"picture"}}});
    ASSERT_EQ(arrays.size(), c.kept ? 1u : 0u);
    if (c.kept) {
      EXPECT_EQ(arrays[0], (SnippetImagePayload{opaque, c.type, std::string("picture")}));
    }

    // The same rule applies to images inside content_data, while the text block survives either
    // way.
    auto content = snippets::encodeBlockArray(
        {SnippetContentBlock::text("caption"), SnippetContentBlock::image({opaque, c.type, std::nullopt})});
    auto s = backup::snippet({{"id", std::string("0E1F7C6A-3B2D-4C5E-8F90-1A2B3C4D5E6F")},
                              {"title", std::string("T")},
                              {"content_data", platform::base64Encode(content)},
                              {"created_at", std::string("2026-01-02T03:04:05.678Z")},
                              {"updated_at", std::string("2026-01-02T03:04:05.678Z")}});
    auto images = s.images();
    ASSERT_EQ(images.size(), c.kept ? 1u : 0u);
    if (c.kept) {
      EXPECT_EQ(images[0], (SnippetImagePayload{opaque, c.type, std::nullopt}));
    }
    EXPECT_EQ(s.text(), "caption");
  }
}

TEST_F(BackupTest, ContentDataWinsAndItsImagesAreCheckedToo) {
  // The file-url image inside content_data is re-typed from its bytes, and its directory is cut
  // from the name.
  auto content = snippets::encodeBlockArray(
      {SnippetContentBlock::text("from content"),
       SnippetContentBlock::image({pngBytes(), "public.file-url", std::string("dir/z.png")})});
  backup::Table table{{"id", std::string("0E1F7C6A-3B2D-4C5E-8F90-1A2B3C4D5E6F")},
                      {"title", std::string("T")},
                      {"text", std::string("fallback")},
                      {"content_data", platform::base64Encode(content)},
                      {"created_at", std::string("2026-01-02T03:04:05.678Z")},
                      {"updated_at", std::string("2026-01-02T03:04:05.678Z")},
                      {"last_used_at", std::string("2026-01-02T03:04:05Z")}};
  // content_data wins over the plain text field. A last_used_at with no fraction is quietly
  // dropped.
  auto s = backup::snippet(table);
  ASSERT_EQ(s.content.size(), 2u);
  EXPECT_EQ(s.text(), "from content");
  EXPECT_EQ(s.images()[0].typeIdentifier, "public.png");
  EXPECT_EQ(s.images()[0].filename, "z.png");
  EXPECT_EQ(s.lastUsedAt, std::nullopt);  // no fraction: dropped, not an error

  // If content_data cannot be decoded as base64, the plain text field is used.
  table["content_data"] = std::string("%%%");
  EXPECT_EQ(backup::snippet(table).text(), "fallback");
}

TEST_F(BackupTest, ImportIsAllOrNothing) {
  auto& store = SnippetStore::shared();
  store.add("Keep", "keep", {SnippetContentBlock::text("kept")});
  auto library = store.snippets.get();
  auto settingsBefore = desktop.defaults.storedSnapshot();
  // The sample's error lies in its last snippet table, so every earlier table has already passed
  // when the import fails.
  std::ifstream file(dataDir / "error-in-last-table.toml");
  std::stringstream text;
  text << file.rdbuf();
  // The failure must leave both the library and the stored settings untouched.
  EXPECT_EQ(importError(text.str()), "A snippet is missing created_at.");
  EXPECT_EQ(store.snippets.get(), library);
  EXPECT_EQ(desktop.defaults.storedSnapshot(), settingsBefore);
}

TEST_F(BackupTest, LongLinesRead) {
  // A 10 MiB title makes one very long line, which must be read whole and give back the title at
  // full length.
  std::string title(10 * 1024 * 1024, 'x');
  auto path = folder / "long.toml";
  backup::exportTo(path, {TextSnippet(platform::Uuid::random(), title, "", {SnippetContentBlock::text("t")}, t0, t0)});
  auto imported = backup::importFrom(path);
  ASSERT_EQ(imported.size(), 1u);
  EXPECT_EQ(imported[0].title.size(), title.size());
}

}  // namespace
}  // namespace orlune::settings
