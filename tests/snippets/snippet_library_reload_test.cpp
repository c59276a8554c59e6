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

TextSnippet snippet(const char* title, const char* shortcut) {
  return TextSnippet(platform::Uuid::random(), title, shortcut,
                     {SnippetContentBlock::text(std::string(title) + " text")}, 700000000.0,
                     700000000.0);
}

class LibraryReloadTest : public StoredLibraryTest {
 protected:
  LibraryReloadTest() { defaults.watchStoredFiles(desktop.fileWatch); }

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

// An import replaces the library this program knows: what it leaves out is deleted, and a
// snippet another program saved meanwhile, which this one never read, stays.
TEST_F(LibraryReloadTest, AnImportLeavesSnippetsItNeverReadInTheLibrary) {
  store.replaceAll({snippet("Alpha", "a"), snippet("Beta", "b")});
  letSave();
  auto theirs = store.snippets->toVector();
  theirs.push_back(snippet("Gamma", "g"));
  theirs.push_back(snippet("Delta", "d"));
  otherWriterLeaves(theirs, {});

  // Imported without a word of theirs yet: Beta goes, and the import's own Delta clashes
  // with theirs, which stays.
  store.replaceAll({store.snippets->at(0), snippet("Epsilon", "e"), snippet("delta", "x")});
  letSave();
  letSave();
  const std::vector<std::string> expected{"Alpha", "Epsilon", "Gamma", "Delta"};
  EXPECT_EQ(titles(libraryOnDisk()), expected);
  EXPECT_EQ(titles(store.snippets->toVector()), expected);
  ASSERT_FALSE(desktop.logger.records.empty());
  EXPECT_EQ(desktop.logger.records.back().message,
            "the imported snippet \"delta\" was left out: another program saved a snippet with "
            "its title meanwhile");
}

// An addition or edit of this program's that a snippet another program saved meanwhile
// clashes with is refused, as the store refuses one made here, and told back; the other
// program's snippet stays as it saved it.
TEST_F(LibraryReloadTest, AChangeThatAnotherProgramsSnippetClashesWithIsRefusedAndToldBack) {
  using Clash = SnippetStore::Refusal::Clash;
  struct Case {
    const char* name;
    bool edit;
    const char* theirTitle;
    const char* theirShortcut;
    Clash clash;
  };
  const Case cases[] = {
      {"an addition whose title they took", false, "BETA", "x", Clash::title},
      {"an addition whose shortcut they took", false, "Other", "B", Clash::shortcut},
      {"an edit whose title they took", true, "béta", "x", Clash::title},
      {"an edit whose shortcut they took", true, "Other", "b", Clash::shortcut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store.replaceAll({snippet("Alpha", "a")});
    letSave();
    std::vector<SnippetStore::Refusal> heard;
    auto listening = store.onRefused([&](const SnippetStore::Refusal& r) { heard.push_back(r); });
    auto theirs = store.snippets->toVector();
    theirs.push_back(snippet(c.theirTitle, c.theirShortcut));
    otherWriterLeaves(theirs, {});

    if (c.edit)
      store.update(store.snippets->at(0), "Beta", "b", {SnippetContentBlock::text("mine")});
    else
      store.add("Beta", "b", {SnippetContentBlock::text("mine")});
    systemTells();
    letSave();
    EXPECT_EQ(libraryOnDisk(), theirs);
    EXPECT_EQ(store.snippets->toVector(), theirs);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].edit, c.edit);
    EXPECT_EQ(heard[0].clash, c.clash);
    EXPECT_EQ(heard[0].snippet.title, "Beta");
    EXPECT_EQ(heard[0].snippet.shortcut, "b");
    EXPECT_EQ(heard[0].snippet.id() == theirs[0].id(), c.edit);
    ASSERT_FALSE(desktop.logger.records.empty());
    EXPECT_EQ(desktop.logger.records.back().message,
              std::string("the snippet \"Beta\" was not ") + (c.edit ? "changed" : "added") +
                  ": another program saved a snippet with its " +
                  (c.clash == Clash::title ? "title" : "shortcut") +
                  " meanwhile; the Snippets window shows it again");
  }
}

// A library file of another shape found while the program runs goes aside, and the
// library the program holds is written in its place, as said.
TEST_F(LibraryReloadTest, ALibraryFoundUnreadableWhileRunningIsSetAsideAndTheOneHeldWritten) {
  store.replaceAll({snippet("Alpha", "a")});
  letSave();
  const auto held = store.snippets->toVector();
  const std::string damaged = R"({"title":"an object, not a list"})";
  ASSERT_TRUE(platform::writeFileAtomically(libraryFile, damaged).ok());
  systemTells();
  letSave();

  EXPECT_EQ(store.snippets->toVector(), held);
  EXPECT_EQ(libraryOnDisk(), held);
  std::vector<std::filesystem::path> aside;
  for (const auto& e : std::filesystem::directory_iterator(folder.path()))
    if (e.path().filename().string().starts_with("snippets.json.unreadable-"))
      aside.push_back(e.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(platform::readWholeFile(aside[0]).contents, damaged);
  ASSERT_FALSE(desktop.logger.records.empty());
  EXPECT_EQ(desktop.logger.records.back().message,
            "snippet library file " + libraryFile.string() + " could not be read; moved to " +
                aside[0].string() +
                "; the snippets the program holds are kept and written in its place");
}

}  // namespace
}  // namespace orlune::snippets
