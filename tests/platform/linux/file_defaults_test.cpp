/*
 * Tests the settings file kept under $XDG_CONFIG_HOME/orlune/defaults.json, both the file handling
 * of FileDefaultsPersistence and the strict text form read and written by decodeDefaults and
 * encodeDefaults. Each fixture test points XDG_CONFIG_HOME at its own temporary folder, so one
 * instance saves and a fresh instance loads the same file. The tests check that every kind of
 * value comes back exactly, that the file and folder are private, and that unreadable, too deep or
 * foreign files are set aside rather than overwritten. They also check that links into dotfiles
 * are followed and that unstorable writes through UserDefaults do not stop later ones.
 */
#include "platform/linux/file_defaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>

#include "platform/atomic_file.h"
#include "platform/notifications.h"
#include "platform/sim/sim_dispatch.h"
#include "support/temp_folder.h"

using namespace orlune::platform;
using namespace orlune::platform::linux_platform;
using orlune::testing::fileMode;
using orlune::testing::namesIn;
using orlune::testing::ScopedEnv;
using orlune::testing::TempFolder;

namespace {

// Value's == says NaN != NaN; compare bit patterns of doubles instead.
bool bitIdentical(const Value& a, const Value& b) {
  // Kinds are compared first, so each later dereference of b's get<> finds the same kind that a
  // holds.
  if (a.kind() != b.kind()) return false;
  if (auto d = a.get<double>()) {
    double e = *b.get<double>();
    // Comparing bytes tells -0.0 from 0.0 and makes a NaN equal to the same NaN, which == cannot
    // do.
    return std::memcmp(d, &e, sizeof e) == 0;
  }
  if (auto x = a.get<Array>()) {
    const Array& y = *b.get<Array>();
    if (x->size() != y.size()) return false;
    for (std::size_t i = 0; i < x->size(); ++i)
      if (!bitIdentical((*x)[i], y[i])) return false;
    return true;
  }
  if (auto x = a.get<Dictionary>()) {
    const Dictionary& y = *b.get<Dictionary>();
    if (x->size() != y.size()) return false;
    // Walks both dictionaries in step, so equal dictionaries must iterate their keys in the same
    // order; the sizes were checked to be equal, so j never runs past y's end.
    for (auto i = x->begin(), j = y.begin(); i != x->end(); ++i, ++j)
      if (i->first != j->first || !bitIdentical(i->second, j->second)) return false;
    return true;
  }
  return a == b;
}

// One entry of each kind with its edge cases: the integer extremes, negative zero, a denormal, NaN
// and both infinities, strings with escapes and bytes that are not valid UTF-8, empty and nested
// containers, and an empty key.
Dictionary everyKind() {
  using limits = std::numeric_limits<double>;
  return Dictionary{
      {"true", true},
      {"false", false},
      {"intMin", std::numeric_limits<std::int64_t>::min()},
      {"intMax", std::numeric_limits<std::int64_t>::max()},
      {"zero", std::int64_t{0}},
      {"tenth", 0.1},
      {"third", 1.0 / 3.0},
      {"negativeZero", -0.0},
      {"wholeDouble", 2.0},
      {"huge", limits::max()},
      {"tiny", limits::denorm_min()},
      {"nan", limits::quiet_NaN()},
      {"inf", limits::infinity()},
      {"minusInf", -limits::infinity()},
      {"empty", ""},
      {"text", "R\xC3\xA9sum\xC3\xA9 \"quoted\" \\ \n\t \xF0\x9F\x98\x80 \x01"},
      {"notUtf8", "a\xFF\xFE"},
      {"noData", Data{}},
      {"data", Data{0, 1, 2, 253, 254, 255}},
      {"emptyArray", Array{}},
      {"list", Array{"a", std::int64_t{1}, 1.5, true, Data{7}, Array{Array{}}}},
      {"emptyDictionary", Dictionary{}},
      {"positions", Dictionary{{"69734208", Array{100.0, 900.0}}, {"", Dictionary{{"x", "y"}}}}},
      {"k\xC3\xA9y with spaces", "unicode key"},
  };
}

class FileDefaultsTest : public ::testing::Test {
 protected:
  TempFolder tmp;
  // Declared after tmp because members are built in order and this one reads tmp.path(); it puts
  // the variable back when the test ends.
  ScopedEnv config{"XDG_CONFIG_HOME", tmp.path().string()};
};

}  // namespace

TEST_F(FileDefaultsTest, EveryKindRoundTripsExactlyThroughTheFile) {
  auto values = everyKind();
  {
    // Scoped, so the second instance below reads what this one left on disk and not anything it
    // holds in memory.
    FileDefaultsPersistence p;
    EXPECT_EQ(p.file(), tmp / "orlune/defaults.json");
    // No file exists yet, so load gives an empty dictionary.
    EXPECT_TRUE(p.load().empty());
    ASSERT_TRUE(p.save(values)) << p.lastError();
  }
  FileDefaultsPersistence again;
  Dictionary loaded = again.load();
  // Both sides are wrapped in Value so that bitIdentical checks the whole dictionary, NaN and -0.0
  // included.
  EXPECT_TRUE(bitIdentical(Value(loaded), Value(values)));
  EXPECT_EQ(again.lastError(), "");
  // Integer and double stay apart: 2.0 is read back as a double, not as 2.
  EXPECT_EQ(loaded.at("wholeDouble").kind(), Value::Kind::real);
  // The sign bit shows that -0.0 was not written as 0.
  EXPECT_TRUE(std::signbit(*loaded.at("negativeZero").get<double>()));
}

TEST_F(FileDefaultsTest, FileIsPrivateInAPrivateFolder) {
  FileDefaultsPersistence p;
  ASSERT_TRUE(p.save({{"switcherEnabled", false}}));
  // The mode of the folder that was created is checked, as well as the mode of the file.
  EXPECT_EQ(fileMode(tmp / "orlune"), 0700u);
  EXPECT_EQ(fileMode(p.file()), 0600u);
  // Saving an empty dictionary still writes a file that loads back as empty.
  ASSERT_TRUE(p.save({}));
  EXPECT_TRUE(p.load().empty());
}

TEST_F(FileDefaultsTest, AnUnreadableFileIsSetAsideOnceAndNeverOverwritten) {
  auto file = FileDefaultsPersistence::defaultFile();
  std::filesystem::create_directories(file.parent_path());
  // Cut off in the middle of a value, so the text is not complete JSON.
  const std::string damaged = R"({"format": "orlune-defaults", "version": 1, "values": {"a": )";
  ASSERT_TRUE(writeFileAtomically(file, damaged).ok());

  FileDefaultsPersistence p;
  // The failed load gives no settings and moves the file to setAsidePath().
  EXPECT_TRUE(p.load().empty());
  ASSERT_TRUE(p.setAsidePath());
  // The snippet library lives in the same file: the message says it went along, and where.
  EXPECT_NE(p.lastError().find("moved to " + p.setAsidePath()->string() + " with the snippets"),
            std::string::npos)
      << p.lastError();
  // The set-aside copy is byte for byte what was written, and nothing is left at the settings
  // path.
  EXPECT_EQ(readWholeFile(*p.setAsidePath()).contents, damaged);
  EXPECT_EQ(readWholeFile(file).status, ReadStatus::absent);

  // The next save writes a new file at the settings path and leaves the set-aside copy untouched.
  ASSERT_TRUE(p.save({{"switcherEnabled", false}}));
  EXPECT_EQ(readWholeFile(*p.setAsidePath()).contents, damaged);
  FileDefaultsPersistence again;
  EXPECT_EQ(again.load(), (Dictionary{{"switcherEnabled", false}}));
  // A load that succeeds sets nothing aside.
  EXPECT_FALSE(again.setAsidePath());
}

// A settings file the system refuses to read goes aside saying the system's reason, as
// the other failures do.
TEST_F(FileDefaultsTest, AFileTheSystemWillNotReadIsSetAsideSayingWhy) {
  // make spoils the settings path in one way, and reason is the system's error text expected
  // inside the message.
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    std::string reason;
  };
  const Case cases[] = {
      {"nobody may read it",
       [](const std::filesystem::path& file) {
         ASSERT_TRUE(writeFileAtomically(file, encodeDefaults({{"switcherEnabled", false}})).ok());
         std::filesystem::permissions(file, std::filesystem::perms::none);
       },
       "Permission denied"},
      {"a folder in its place",
       [](const std::filesystem::path& file) { std::filesystem::create_directory(file); },
       "Is a directory"},
  };
  const auto file = FileDefaultsPersistence::defaultFile();
  std::filesystem::create_directories(file.parent_path());
  // All cases use the same path; each load moves the spoiled file aside, which leaves the path
  // free for the next case's make.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.make(file);
    FileDefaultsPersistence p;
    {
      orlune::testing::ReadingAsAUser user;
      EXPECT_TRUE(p.load().empty());
    }
    ASSERT_TRUE(p.setAsidePath());
    // The whole message is fixed: the path, the system's reason in parentheses, where the file
    // went, and that the settings and snippets start out empty.
    EXPECT_EQ(p.lastError(), "settings file " + file.string() + " could not be read (" + c.reason +
                                 "); moved to " + p.setAsidePath()->string() +
                                 " with the snippets it holds, starting with no stored settings "
                                 "and no snippets");
  }
}

TEST(DefaultsFileForm, RefusesAnythingOutsideTheForm) {
  // Builds a valid header around a values member, so each wrapped case breaks only the values.
  auto wrap = [](const std::string& values) {
    return R"({"format": "orlune-defaults", "version": 1, "values": )" + values + "}";
  };
  // The largest int64 is accepted, so the rejection of 9223372036854775808 below comes from its
  // range and not from its form.
  ASSERT_TRUE(decodeDefaults(wrap(R"({"k": {"int": 9223372036854775807}})")));
  // Each entry breaks one rule: the header needs format "orlune-defaults", version 1 and a values
  // object, and each value must be an object with exactly one known tag whose payload has that
  // tag's type, no fraction or overflow for int, and data that the base64 rules accept.
  const std::string bad[] = {
      "",
      "not json",
      "[]",
      R"({"format": "orlune-defaults", "values": {}})",
      R"({"format": "other", "version": 1, "values": {}})",
      R"({"format": 3, "version": 1, "values": {}})",
      R"({"format": "orlune-defaults", "version": 2, "values": {}})",
      R"({"format": "orlune-defaults", "version": 1})",
      wrap("[]"),
      wrap(R"({"k": true})"),
      wrap(R"({"k": {}})"),
      wrap(R"({"k": {"bool": true, "int": 1}})"),
      wrap(R"({"k": {"boolean": true}})"),
      wrap(R"({"k": {"bool": 1}})"),
      wrap(R"({"k": {"int": 1.5}})"),
      wrap(R"({"k": {"int": 9223372036854775808}})"),
      wrap(R"({"k": {"int": "1"}})"),
      wrap(R"({"k": {"real": "NaN"}})"),
      wrap(R"({"k": {"string": 1}})"),
      wrap(R"({"k": {"data": "Zg="}})"),
      wrap(R"({"k": {"data": "Zh=="}})"),
      wrap(R"({"k": {"stringBytes": "Zm9v\n"}})"),
      wrap(R"({"k": {"array": [1]}})"),
      wrap(R"({"k": {"dictionary": {"x": 1}}})"),
      wrap(R"({"k": {"dictionary": []}})"),
  };
  for (const auto& text : bad) EXPECT_FALSE(decodeDefaults(text)) << text;
}

// The reader takes members one by one as they come: order, repetition and escapes must
// not change what the file says, and parts it does not use must still be well-formed JSON.
TEST(DefaultsFileForm, ReadsMembersInAnyOrderAndOnlyWellFormedJson) {
  // The first occurrence of a member wins. In the second case the later "values": 5 and "format":
  // "other" are ignored, and of the two "k" entries 1 is kept.
  const struct {
    std::string text;
    Dictionary values;
  } good[] = {
      {R"({"values": {"k": {"int": 1}}, "zz": [{"a": null}, true, -0.5e3], "version": 1,)"
       R"( "format": "orlune-defaults"})",
       {{"k", 1}}},
      {R"({"format": "orlune-defaults", "version": 1, "values": {"k": {"int": 1}, "k": {"int": 2}},)"
       R"( "values": 5, "format": "other"})",
       {{"k", 1}}},
      {R"({"\u0066ormat": "orlune-\u0064efaults", "version": 1, "values": {"k\u00e9":)"
       R"( {"\u0064ata": "Zm9v\/w=="}}})",
       {{"k\u00e9", Data{'f', 'o', 'o', 0xFF}}}},
      {R"({"format": "orlune-defaults", "version": 1, "values": {"k": {"real": )"
       R"(0.200000000000000000020000001}, "n": {"real": -0}, "m": {"real": 18446744073709551615}}})",
       {{"k", 0.2}, {"n", 0.0}, {"m", 18446744073709551615.0}}},
  };
  // Every good text must decode, and to exactly the expected dictionary.
  for (const auto& c : good) {
    auto values = decodeDefaults(c.text);
    ASSERT_TRUE(values) << c.text;
    EXPECT_EQ(*values, c.values) << c.text;
  }
  // "-0" has no fraction or exponent, so it is read as the integer 0 and stored as +0.0.
  EXPECT_FALSE(std::signbit(*decodeDefaults(good[3].text)->at("n").get<double>()))
      << "-0 is the integer 0";

  // Each of these sits in the unused member "zz": a trailing comma, a cut-off literal, a leading
  // zero, a number past double range, an unknown escape, a missing colon and a raw byte that is
  // not UTF-8.
  const std::string bad[] = {"[1,]", "tru", "01", "1e400", R"("\x")", R"({"a" 1})", "\"\xFF\""};
  for (const auto& v : bad) {
    const std::string text =
        R"({"format": "orlune-defaults", "version": 1, "values": {}, "zz": )" + v + "}";
    EXPECT_FALSE(decodeDefaults(text)) << text;
  }
  // Any text after the closing brace, even another object, makes the whole file unreadable.
  for (const std::string tail : {" x", "}", " {}"})
    EXPECT_FALSE(
        decodeDefaults(R"({"format": "orlune-defaults", "version": 1, "values": {}})" + tail))
        << tail;
}

// A file read with room after it is read in place: what lies in that room is not its.
TEST(DefaultsFileForm, NothingPastTheEndOfTheTextIsRead) {
  const std::string file = R"({"format": "orlune-defaults", "version": 1, "values": {}})";
  for (const std::string& text : {file, file.substr(0, file.size() - 1)}) {
    // The closing braces sit in the string's storage just past its end; for the cut-off text,
    // reading even one of them would turn it into a valid file.
    std::string withRoom = text + std::string(64, '}');
    withRoom.resize(text.size());
    // Passing the capacity as the second argument must not change the result, so only size() bytes
    // are taken as text.
    EXPECT_EQ(decodeDefaults(withRoom, withRoom.capacity()), decodeDefaults(text)) << text;
  }
  EXPECT_TRUE(decodeDefaults(file));
}

namespace {

// Wraps the integer 1 in the given number of arrays, for example nested(2) is [[1]].
Value nested(int levels) {
  Value v = 1;
  for (int i = 0; i < levels; ++i) v = Array{v};
  return v;
}

// Encodes nested(levels) in file form: each level is an {"array": [...]} object around {"int": 1},
// and the loop that closes them adds one "]}" for each level opened.
std::string deepFile(std::size_t levels) {
  std::string text = R"({"format": "orlune-defaults", "version": 1, "values": {"k": )";
  for (std::size_t i = 0; i < levels; ++i) text += R"({"array": [)";
  text += R"({"int": 1})";
  for (std::size_t i = 0; i < levels; ++i) text += "]}";
  return text + "}}";
}

}  // namespace

TEST(DefaultsFileForm, TheDeepestValueTheStoreTakesReadsBackAndADeeperFileIsUnreadable) {
  // At exactly maxNesting levels the file reads back, and it re-encodes and decodes to the same
  // value.
  const auto limit = static_cast<std::size_t>(UserDefaults::maxNesting);
  auto deepest = decodeDefaults(deepFile(limit));
  ASSERT_TRUE(deepest);
  EXPECT_EQ(deepest->at("k"), nested(UserDefaults::maxNesting));
  EXPECT_EQ(decodeDefaults(encodeDefaults(*deepest)), deepest);
  // One level past the limit and far past it both make the file unreadable.
  for (std::size_t levels : {limit + 1, std::size_t{200000}})
    EXPECT_FALSE(decodeDefaults(deepFile(levels))) << levels;
}

TEST(DefaultsFileForm, SizeGrowsWithTheContentNotWithItsDepth) {
  // Holds maxNesting integers side by side, as many as the deep value holds, one at its bottom,
  // counting each level.
  const auto flat = encodeDefaults({{"k", Array(std::size_t{UserDefaults::maxNesting}, 1)}});
  const auto deep = encodeDefaults({{"k", nested(UserDefaults::maxNesting)}});
  // Both hold the same number of values; the deep one only adds its brackets.
  EXPECT_LT(deep.size(), 2 * flat.size());
}

// A file rejected for depth is set aside with its contents unchanged, like any other unreadable
// file.
TEST_F(FileDefaultsTest, ADeeplyNestedFileIsSetAside) {
  auto file = FileDefaultsPersistence::defaultFile();
  std::filesystem::create_directories(file.parent_path());
  ASSERT_TRUE(writeFileAtomically(file, deepFile(200000)).ok());
  FileDefaultsPersistence p;
  EXPECT_TRUE(p.load().empty());
  ASSERT_TRUE(p.setAsidePath());
  EXPECT_EQ(readWholeFile(*p.setAsidePath()).contents, deepFile(200000));
}

TEST_F(FileDefaultsTest, AWriteThatCannotBeStoredNeverBlocksLaterOnes) {
  sim::SimDispatch dispatch;
  NotificationCenter center{dispatch};
  {
    // Both instances of the persistence below point at the fixture's folder, so the load after the
    // block sees what was saved here.
    UserDefaults defaults(center, std::make_unique<FileDefaultsPersistence>());
    // This key, an inner key that is not valid UTF-8 and a value one level too deep are the values
    // that cannot be stored.
    defaults.set("key\xFF", 1);
    defaults.set("map", Dictionary{{"inner\xFE", 1}});
    defaults.set("deep", nested(UserDefaults::maxNesting + 1));
    defaults.set("switcherEnabled", false);
    // Advancing by the save delay lets the pending save run while the unstorable values are still
    // set.
    dispatch.advance(UserDefaults::saveLatestDelay);
    // No advance follows, yet the load below expects this value, so it has to be written by the
    // end of the block.
    defaults.set("launchAtLoginEnabled", false);
  }
  FileDefaultsPersistence again;
  // Only the two storable values reach the file.
  EXPECT_EQ(again.load(),
            (Dictionary{{"launchAtLoginEnabled", false}, {"switcherEnabled", false}}));
}

TEST_F(FileDefaultsTest, SavesAreExpectedToLandOnlyWhereTheFileCanBeWritten) {
  FileDefaultsPersistence fresh;  // its folder does not exist yet
  // The folder is missing, but it could be created, so a save is still expected to succeed.
  EXPECT_TRUE(fresh.canSave());

  // The config folder is a plain file: nothing can be saved under it.
  TempFolder other;
  std::ofstream(other / "config") << "not a folder";
  // Overrides the fixture's setting for the rest of the test; the config path is now a plain file.
  ScopedEnv blocked{"XDG_CONFIG_HOME", (other / "config").string()};
  FileDefaultsPersistence underAFile;
  EXPECT_TRUE(underAFile.load().empty());
  EXPECT_FALSE(underAFile.canSave());
  EXPECT_FALSE(underAFile.save({{"switcherEnabled", false}}));
}

// Settings kept in the user's dotfiles: the config folder, or the settings file alone, is
// a link there (a relative one, as dotfile managers make). The settings are read and
// saved through it, and it is still a link afterwards.
TEST_F(FileDefaultsTest, ALinkedConfigFolderOrSettingsFileIsReadAndSavedThrough) {
  const auto link = [](const std::filesystem::path& to, const std::filesystem::path& at) {
    std::filesystem::create_symlink(to, at);
    return at;
  };
  for (bool wholeFolder : {true, false}) {
    TempFolder home;
    ScopedEnv config{"XDG_CONFIG_HOME", (home / "config").string()};
    std::filesystem::create_directories(home / "dots/orlune");
    std::filesystem::create_directories(home / "config");
    const auto stored = home / "dots/orlune/defaults.json";
    // Relative targets resolve from the link's own folder: from config, ../dots/orlune; from
    // config/orlune, ../../dots/orlune/defaults.json. The comma expression creates config/orlune
    // before the file link is made.
    const auto linked = wholeFolder
                            ? link("../dots/orlune", home / "config/orlune")
                            : link("../../dots/orlune/defaults.json",
                                   (std::filesystem::create_directory(home / "config/orlune"),
                                    home / "config/orlune/defaults.json"));
    ASSERT_TRUE(writeFileAtomically(stored, encodeDefaults({{"kept", std::int64_t{1}}})).ok());

    FileDefaultsPersistence p;
    EXPECT_EQ(p.load(), (Dictionary{{"kept", std::int64_t{1}}})) << p.lastError();
    EXPECT_EQ(p.lastError(), "");
    ASSERT_TRUE(p.save({{"kept", std::int64_t{2}}})) << p.lastError();
    // The save wrote through to the target and left the link in place.
    EXPECT_TRUE(std::filesystem::is_symlink(linked)) << wholeFolder;
    EXPECT_EQ(decodeDefaults(readWholeFile(stored).contents),
              (Dictionary{{"kept", std::int64_t{2}}}));
    // Nothing else was made on either side of the link.
    for (const auto& folder : {home / "dots/orlune", home / "config/orlune"})
      EXPECT_EQ(namesIn(folder), std::vector<std::string>{"defaults.json"}) << folder;
    // A fresh instance reads the saved value through the link.
    EXPECT_EQ(FileDefaultsPersistence().load(), (Dictionary{{"kept", std::int64_t{2}}}));
  }
}

// A settings file that is a link to a file of someone else's is not read nor written:
// the link goes aside, the log says why, and the settings start anew in a file of ours.
TEST_F(FileDefaultsTest, ALinkToSomeoneElsesFileIsSetAsideSayingWhy) {
  const auto theirs = tmp / "theirs.json";
  const std::string contents = encodeDefaults({{"theirs", true}});
  ASSERT_TRUE(writeFileAtomically(theirs, contents).ok());
  // The target's owner is set to a uid other than the test's, so the file belongs to someone else.
  ASSERT_EQ(::chown(theirs.c_str(), ::getuid() + 4321, -1), 0);
  std::filesystem::create_directories(tmp / "orlune");
  std::filesystem::create_symlink(theirs, tmp / "orlune/defaults.json");

  FileDefaultsPersistence p;
  EXPECT_TRUE(p.load().empty());
  ASSERT_TRUE(p.setAsidePath());
  // What is moved aside is the link itself, not the file it points to.
  EXPECT_TRUE(std::filesystem::is_symlink(*p.setAsidePath()));
  EXPECT_NE(p.lastError().find(" is a symbolic link to " + theirs.string() +
                               ", which is not yours; moved to " + p.setAsidePath()->string()),
            std::string::npos)
      << p.lastError();
  ASSERT_TRUE(p.save({{"mine", true}}));
  // The new settings file is a regular file, and the other owner's file keeps its contents.
  EXPECT_FALSE(std::filesystem::is_symlink(p.file()));
  EXPECT_EQ(readWholeFile(theirs).contents, contents);
}
