// The snippet library kept in a file of its own beside the settings file: written only
// when it changes, read back as the same data value, and never lost or written over
// whatever an interrupted save, an older version or a damaged file left on disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "platform/atomic_file.h"
#include "platform/linux/file_defaults.h"
#include "support/temp_folder.h"

using namespace orlune::platform;
using namespace orlune::platform::linux_platform;
using orlune::testing::fileMode;
using orlune::testing::TempFolder;
namespace fs = std::filesystem;

namespace {

const std::string library(libraryKey);
const std::string recents = "switcherRecentApplications";

Data bytes(std::string_view text) {
  return Data(text.begin(), text.end());
}

// A write replaces the file by a new one, made while the old one still exists: a file
// that keeps its inode was not written.
ino_t inode(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::string contentsOf(const fs::path& path) {
  return readWholeFile(path).contents;
}

// The files that the set-aside of a file's name made beside it.
std::vector<fs::path> setAsideBeside(const fs::path& file) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(file.parent_path()))
    if (entry.path().filename().string().starts_with(file.filename().string() + ".unreadable-"))
      found.push_back(entry.path());
  return found;
}

class LibraryFileTest : public ::testing::Test {
 protected:
  TempFolder tmp;
  fs::path settingsFile = tmp / "defaults.json";
  fs::path libraryFile = tmp / "snippets.json";
};

}  // namespace

TEST_F(LibraryFileTest, IsWrittenBesideTheSettingsOnlyWhenTheLibraryChanges) {
  const Value first = bytes(R"([{"title":"One"}])");
  FileDefaultsPersistence p(settingsFile);
  EXPECT_EQ(p.libraryFile(), libraryFile);
  ASSERT_TRUE(p.save({{library, first}, {recents, stringArrayValue({"a"})}})) << p.lastError();
  EXPECT_EQ(contentsOf(libraryFile), R"([{"title":"One"}])");
  EXPECT_EQ(fileMode(libraryFile), 0600u);
  const std::string text = contentsOf(settingsFile);
  EXPECT_NE(text.find(R"("files":{"snippets":"snippets.json"})"), std::string::npos) << text;
  EXPECT_EQ(text.find(R"({"data":)"), std::string::npos) << text;

  // A small setting writes the settings file alone; the same settings write nothing.
  const ino_t libraryWritten = inode(libraryFile);
  ASSERT_TRUE(p.save({{library, first}, {recents, stringArrayValue({"b"})}}));
  EXPECT_EQ(inode(libraryFile), libraryWritten);
  const ino_t settingsWritten = inode(settingsFile);
  ASSERT_TRUE(p.save({{library, first}, {recents, stringArrayValue({"b"})}}));
  EXPECT_EQ(inode(settingsFile), settingsWritten);

  // Another library writes its file alone: the reference stays the same.
  const Value second = bytes("[]");
  ASSERT_TRUE(p.save({{library, second}, {recents, stringArrayValue({"b"})}}));
  EXPECT_NE(inode(libraryFile), libraryWritten);
  EXPECT_EQ(contentsOf(libraryFile), "[]");
  EXPECT_EQ(inode(settingsFile), settingsWritten);

  // Read back as the data value it was; a start that stores again what it read writes
  // nothing.
  FileDefaultsPersistence restarted(settingsFile);
  Dictionary loaded = restarted.load();
  EXPECT_EQ(loaded, (Dictionary{{library, second}, {recents, stringArrayValue({"b"})}}));
  EXPECT_EQ(loaded.at(library).kind(), Value::Kind::data);
  EXPECT_EQ(restarted.lastError(), "");
  ASSERT_TRUE(restarted.save(loaded));
  EXPECT_EQ(inode(settingsFile), settingsWritten);
  EXPECT_EQ(contentsOf(libraryFile), "[]");

  // A library the store no longer holds: its file goes once the settings no longer
  // refer to it.
  ASSERT_TRUE(restarted.save({{recents, stringArrayValue({"b"})}}));
  EXPECT_FALSE(fs::exists(libraryFile));
  EXPECT_EQ(FileDefaultsPersistence(settingsFile).load(),
            (Dictionary{{recents, stringArrayValue({"b"})}}));
}

// What an older version, an interrupted save (the library's file is written first) or a
// crash can leave on disk: the settings file counts as written, the library's file is
// the library unless the settings hold one themselves, when it is moved aside; the next
// save moves it all to the current form, and nothing is lost.
TEST_F(LibraryFileTest, AStartTakesTheSettingsAsWrittenAndLosesNoLibrary) {
  const Dictionary others{{"switcherEnabled", false}};
  auto with = [&](std::string_view libraryText) {
    Dictionary values = others;
    values.emplace(library, bytes(libraryText));
    return values;
  };
  const std::string earlier = encodeDefaults(with("[1]"));  // the library inline
  const std::string current = encodeDefaults(with("[0]"), true);
  const struct {
    const char* left;
    std::optional<std::string> settings;
    bool libraryBeside;  // holding [2]
    Dictionary expected;
    bool strayLibrary;
  } cases[] = {
      {"a file of the earlier form", earlier, false, with("[1]"), false},
      {"the earlier form and a library written before a crash", earlier, true, with("[1]"), true},
      {"a reference and a library written before a crash", current, true, with("[2]"), false},
      {"no settings and a library written before a crash",
       std::nullopt,
       true,
       {{library, bytes("[2]")}},
       false},
      {"settings an older version rewrote without the reference", encodeDefaults(others), true,
       with("[2]"), false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left);
    const fs::path folder = tmp / std::to_string(++n);
    fs::create_directory(folder);
    const fs::path settings = folder / "defaults.json", beside = folder / "snippets.json";
    if (c.settings) {
      ASSERT_TRUE(writeFileAtomically(settings, *c.settings).ok());
    }
    if (c.libraryBeside) {
      ASSERT_TRUE(writeFileAtomically(beside, "[2]").ok());
    }

    FileDefaultsPersistence p(settings);
    const Dictionary loaded = p.load();
    EXPECT_EQ(loaded, c.expected);
    const auto strays = setAsideBeside(beside);
    if (c.strayLibrary) {
      ASSERT_EQ(strays.size(), 1u);
      EXPECT_EQ(contentsOf(strays[0]), "[2]");
      EXPECT_NE(p.lastError().find("moved to " + strays[0].string()), std::string::npos)
          << p.lastError();
    } else {
      EXPECT_TRUE(strays.empty());
    }

    ASSERT_TRUE(p.save(loaded)) << p.lastError();
    EXPECT_EQ(FileDefaultsPersistence(settings).load(), c.expected);
    if (auto it = c.expected.find(library); it != c.expected.end()) {
      EXPECT_EQ(bytes(contentsOf(beside)), *it->second.get<Data>());
      EXPECT_NE(contentsOf(settings).find(R"("files":)"), std::string::npos);
    } else {
      EXPECT_FALSE(fs::exists(beside));
    }
    if (c.strayLibrary) {
      EXPECT_EQ(contentsOf(strays[0]), "[2]");
    }
  }
}

TEST_F(LibraryFileTest, AMissingOrUnreadableLibraryLeavesTheOtherSettingsAndIsNeverWrittenOver) {
  const Dictionary others{{"switcherEnabled", false}};
  Dictionary withLibrary = others;
  withLibrary.emplace(library, Data{});
  for (const bool missing : {true, false}) {
    SCOPED_TRACE(missing ? "missing" : "unreadable");
    ASSERT_TRUE(writeFileAtomically(settingsFile, encodeDefaults(withLibrary, true)).ok());
    fs::remove_all(libraryFile);
    // A folder in the library's place cannot be read as a file.
    if (!missing) {
      fs::create_directory(libraryFile);
      std::ofstream(libraryFile / "kept") << "kept";
    }
    FileDefaultsPersistence p(settingsFile);
    EXPECT_EQ(p.load(), others);
    EXPECT_NE(p.lastError().find(libraryFile.string()), std::string::npos) << p.lastError();
    const auto aside = setAsideBeside(libraryFile);
    ASSERT_EQ(aside.size(), missing ? 0u : 1u);

    ASSERT_TRUE(p.save({{"switcherEnabled", true}, {library, bytes("[3]")}})) << p.lastError();
    EXPECT_EQ(contentsOf(libraryFile), "[3]");
    if (!missing) {
      EXPECT_EQ(contentsOf(aside[0] / "kept"), "kept");
    }
  }
}

TEST(DefaultsFileForm, TheReferenceToTheLibraryIsExactlyThatOne) {
  auto file = [](const std::string& files, const std::string& values = "{}") {
    return R"({"format": "orlune-defaults", "version": 1, "files": )" + files + R"(, "values": )" +
           values + "}";
  };
  const std::string reference = R"({"snippets": "snippets.json"})";
  bool apart = false;
  auto values = decodeDefaults(file(reference, R"({"k": {"int": 1}})"), 0, &apart);
  ASSERT_TRUE(values);
  EXPECT_EQ(*values, (Dictionary{{"k", 1}}));
  EXPECT_TRUE(apart);
  values = decodeDefaults(encodeDefaults({{"k", 1}}, true), 0, &apart);
  ASSERT_TRUE(values);
  EXPECT_FALSE(apart) << "no library, nothing to refer to";
  // A reader that does not look for the library's file cannot take a file that has one.
  EXPECT_FALSE(decodeDefaults(file(reference)));

  const std::string bad[] = {
      file("{}"),
      file("[]"),
      file(R"({"snippets": "other.json"})"),
      file(R"({"snippets": "../snippets.json"})"),
      file(R"({"snippets": 1})"),
      file(R"({"k": "snippets.json"})"),
      file(R"({"snippets": "snippets.json", "k": "snippets.json"})"),
      file(R"({"snippets": "snippets.json", "snippets": "snippets.json"})"),
      file(reference, R"({"snippets": {"data": "Zg=="}})"),
  };
  for (const auto& text : bad) EXPECT_FALSE(decodeDefaults(text, 0, &apart)) << text;
}

// A hand edit's typo, or a link refused, decides the fate of the settings alone: the
// library's file beside them is read and left as it is.
TEST_F(LibraryFileTest, SettingsThatCannotBeReadLeaveTheLibraryFileAlone) {
  const Dictionary withLibrary{{"switcherEnabled", false}, {library, bytes("[7]")}};
  const std::string good = encodeDefaults(withLibrary, true);
  const struct {
    const char* what;
    std::function<void()> spoil;
  } cases[] = {
      {"a trailing comma",
       [&] {
         std::string text = good;
         text.insert(text.rfind('}') - 1, ",");
         ASSERT_TRUE(writeFileAtomically(settingsFile, text).ok());
       }},
      {"the library's key in two places",
       [&] {
         std::string text = good;
         text.insert(text.find("\"values\":{") + 10, R"("snippets":{"data":"WzFd"},)");
         ASSERT_TRUE(writeFileAtomically(settingsFile, text).ok());
       }},
      {"a link to another user's file",
       [&] {
         const auto theirs = tmp / "theirs.json";
         ASSERT_TRUE(writeFileAtomically(theirs, good).ok());
         if (::chown(theirs.c_str(), ::getuid() + 4321, -1) != 0) GTEST_SKIP() << "needs root";
         fs::create_symlink(theirs, settingsFile);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(tmp.path())) fs::remove_all(entry.path());
    ASSERT_TRUE(writeFileAtomically(libraryFile, "[7]").ok());
    const ino_t written = inode(libraryFile);
    c.spoil();
    if (::testing::Test::IsSkipped()) continue;

    FileDefaultsPersistence p(settingsFile);
    Dictionary loaded = p.load();
    EXPECT_EQ(loaded, (Dictionary{{library, bytes("[7]")}}));
    ASSERT_TRUE(p.setAsidePath());
    EXPECT_EQ(setAsideBeside(settingsFile).size(), 1u);
    EXPECT_TRUE(setAsideBeside(libraryFile).empty());
    EXPECT_EQ(inode(libraryFile), written);
    EXPECT_NE(p.lastError().find("the snippet library in " + libraryFile.string() + " is kept"),
              std::string::npos)
        << p.lastError();

    // A later save writes new settings that refer to the library, which is not written.
    loaded.emplace("switcherEnabled", true);
    ASSERT_TRUE(p.save(loaded)) << p.lastError();
    EXPECT_EQ(inode(libraryFile), written);
    EXPECT_EQ(FileDefaultsPersistence(settingsFile).load(), loaded);
  }
}
