// Another process (the program on a second display, a hand edit) replaces the stored
// files while the program runs: they are read again, and neither side's changes are lost.
#include <gtest/gtest.h>

#include "platform/atomic_file.h"
#include "snippets/snippet_json.h"
#include "snippets/snippet_printers.h"
#include "stored_library_fixture.h"

namespace orlune::snippets {
namespace {

using platform::linux_platform::decodeDefaults;
using platform::linux_platform::encodeDefaults;

TextSnippet snippet(const char* title, const char* shortcut) {
  return TextSnippet(platform::Uuid::random(), title, shortcut,
                     {SnippetContentBlock::text(std::string(title) + " text")}, 700000000.0,
                     700000000.0);
}

std::vector<std::string> titles(const std::vector<TextSnippet>& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s.title);
  return out;
}

class LibraryReloadTest : public StoredLibraryTest {
 protected:
  LibraryReloadTest() { defaults.watchStoredFiles(desktop.fileWatch); }

  // Another writer's library, written beside and renamed into place, and its settings.
  void otherWriterLeaves(const std::vector<TextSnippet>& library, platform::Dictionary settings) {
    ASSERT_TRUE(platform::writeFileAtomically(libraryFile, asText(encodeLibrary(library))).ok());
    settings.emplace("snippets", platform::Data{});
    ASSERT_TRUE(platform::writeFileAtomically(file, encodeDefaults(settings, true)).ok());
  }
  void systemTells() {
    desktop.fileWatch.fileChanged(libraryFile);
    desktop.fileWatch.fileChanged(file);
    desktop.dispatch.advance(platform::UserDefaults::reloadDelay);
  }
  static std::string asText(const platform::Data& bytes) {
    return std::string(bytes.begin(), bytes.end());
  }
  std::vector<TextSnippet> libraryOnDisk() {
    auto read = platform::readWholeFile(libraryFile);
    auto list = decodeLibrary(platform::Data(read.contents.begin(), read.contents.end()), 0);
    if (!list) ADD_FAILURE() << "the library file is unreadable: " << read.contents;
    return list.value_or(std::vector<TextSnippet>{});
  }
  platform::Dictionary settingsOnDisk() {
    bool apart = false;
    auto values = decodeDefaults(platform::readWholeFile(file).contents, 0, &apart);
    if (!values) ADD_FAILURE() << "the settings file is unreadable";
    return values.value_or(platform::Dictionary{});
  }
};

// The other writer added a snippet and changed a setting; this program, before it saved,
// added, used, deleted and moved snippets and changed another setting. After the reload
// and the save that follows, both are kept.
TEST_F(LibraryReloadTest, TheOtherWritersChangesAndThisProgramsUnsavedOnesAreBothKept) {
  store.replaceAll({snippet("Alpha", "a"), snippet("Beta", "b"), snippet("Gamma", "g")});
  defaults.set("switcherEnabled", true);
  defaults.set("mouseScrollNavigationEnabled", true);
  letSave();
  const auto saved = store.snippets->toVector();

  // Their copy: everything as saved, one more snippet, Alpha renamed, a setting changed.
  auto theirs = saved;
  theirs[0].title = "Alpha renamed";
  theirs.push_back(snippet("Delta", "d"));
  otherWriterLeaves(theirs, {{"switcherEnabled", false}, {"mouseScrollNavigationEnabled", true}});

  // Ours, not saved yet.
  store.recordUse(saved[0]);
  store.deleteSnippet(saved[1]);
  store.add("Epsilon", "e", {SnippetContentBlock::text("mine")});
  store.moveSnippetToEnd(saved[2].id());
  defaults.set("mouseScrollNavigationEnabled", false);

  countChanges();
  systemTells();
  EXPECT_EQ(lists, 1);
  EXPECT_EQ(notifications, 1);
  const std::vector<std::string> expected{"Alpha renamed", "Delta", "Epsilon", "Gamma"};
  EXPECT_EQ(titles(store.snippets->toVector()), expected);
  EXPECT_TRUE(store.snippets->at(0).lastUsedAt);
  EXPECT_FALSE(defaults.boolean("switcherEnabled"));  // theirs
  EXPECT_FALSE(defaults.boolean("mouseScrollNavigationEnabled"));  // ours

  letSave();
  EXPECT_EQ(titles(libraryOnDisk()), expected);
  EXPECT_EQ(libraryOnDisk(), store.snippets->toVector());
  EXPECT_EQ(settingsOnDisk().at("switcherEnabled"), platform::Value(false));
  EXPECT_EQ(settingsOnDisk().at("mouseScrollNavigationEnabled"), platform::Value(false));

  // The other writer's snippet expands by its shortcut: the store answers with it.
  EXPECT_FALSE(store.isShortcutAvailable("d"));
}

// No watch event at all (it was missed, or the system has none): a save still reads the
// files first and never writes over what the other writer left.
TEST_F(LibraryReloadTest, ASaveReadsFilesThatChangedSinceAndKeepsTheirContents) {
  store.replaceAll({snippet("Alpha", "a")});
  letSave();
  auto theirs = store.snippets->toVector();
  theirs.push_back(snippet("Beta", "b"));
  otherWriterLeaves(theirs, {{"switcherEnabled", false}});

  store.recordUse(store.snippets->at(0));  // a use: saved at once
  letSave();
  letSave();
  EXPECT_EQ(titles(libraryOnDisk()), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_TRUE(libraryOnDisk()[0].lastUsedAt);
  EXPECT_EQ(titles(store.snippets->toVector()), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(settingsOnDisk().at("switcherEnabled"), platform::Value(false));
}

// The program's own saves are told by the system too: they read nothing back and post
// nothing.
TEST_F(LibraryReloadTest, OwnWritesAreNoChange) {
  store.replaceAll({snippet("Alpha", "a")});
  defaults.set("switcherEnabled", true);
  letSave();
  countChanges();
  systemTells();
  letSave();
  EXPECT_EQ(lists, 0);
  EXPECT_EQ(notifications, 0);

  // Another writer's settings alone: the library is not read into a new list.
  otherWriterLeaves(store.snippets->toVector(), {{"switcherEnabled", false}});
  systemTells();
  EXPECT_EQ(notifications, 1);
  EXPECT_EQ(lists, 0);
  EXPECT_FALSE(defaults.boolean("switcherEnabled"));
}

}  // namespace
}  // namespace orlune::snippets
