// The library is written on the settings' save queue: a change costs its caller no
// encoding, the bytes written are those of the whole library, and the file on disk is
// always one whole library, the earlier or the later; other settings never write it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/atomic_file.h"
#include "platform/text.h"
#include "snippets/snippet_json.h"
#include "snippets/snippet_printers.h"
#include "stored_library_fixture.h"

namespace orlune::snippets {
namespace {

std::vector<TextSnippet> library(int count) {
  std::vector<TextSnippet> out;
  for (int i = 0; i < count; ++i) {
    SnippetContent content{SnippetContentBlock::text("Body " + std::to_string(i))};
    if (i % 5 == 0)
      content.push_back(SnippetContentBlock::image(
          {platform::Data{0x89, 'P', 'N', 'G', static_cast<std::uint8_t>(i)}, "public.png", "p.png"}));
    out.emplace_back(platform::Uuid::random(), "Title " + std::to_string(i),
                     "s" + std::to_string(i), std::move(content), 700000000.0 + i, 700000001.0 + i);
  }
  return out;
}

class SnippetLibrarySavingTest : public StoredLibraryTest {
 protected:
  // The library's bytes as the settings hold them now; absent without a file.
  std::optional<platform::Data> storedBytes() {
    auto text = platform::readWholeFile(file);
    if (text.status == platform::ReadStatus::absent) return std::nullopt;
    bool apart = false;
    auto values = platform::linux_platform::decodeDefaults(text.contents, 0, &apart);
    if (!values) ADD_FAILURE() << "the settings file is torn";
    if (apart) {
      auto library = platform::readWholeFile(libraryFile);
      if (library.status != platform::ReadStatus::ok) ADD_FAILURE() << "the library file is gone";
      return platform::Data(library.contents.begin(), library.contents.end());
    }
    if (!values || !values->contains(SnippetStore::defaultsKey)) return std::nullopt;
    const auto* bytes = values->find(SnippetStore::defaultsKey)->second.get<platform::Data>();
    return bytes ? std::optional(*bytes) : std::nullopt;
  }
  static ino_t inode(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  }
};

TEST_F(SnippetLibrarySavingTest, WritesTheBytesOfTheWholeLibraryOnceSaved) {
  auto given = library(70);  // more than one run of the shared list
  store.replaceAll(given);
  letSave();
  EXPECT_EQ(storedBytes(), encodeLibrary(given));

  store.recordUse(store.snippets->at(41));
  store.update(store.snippets->at(3), "Renamed", "r3", {SnippetContentBlock::text("New")});
  store.moveSnippet(store.snippets->at(0).id(), store.snippets->at(66).id());
  store.deleteSnippet(store.snippets->at(12));
  store.add("Added", "", {SnippetContentBlock::text("Fresh")});
  letSave();
  // The expected bytes come from a plain copy of the list, as a whole library.
  std::vector<TextSnippet> now = store.snippets->toVector();
  ASSERT_EQ(now.size(), 70u);
  EXPECT_EQ(now[39].title, "Title 41");  // the first and the twelfth moved away before it
  EXPECT_TRUE(now[39].lastUsedAt);
  EXPECT_EQ(now[65].title, "Title 0");
  EXPECT_EQ(storedBytes(), encodeLibrary(now));
  EXPECT_EQ(decodeLibrary(*storedBytes(), 0), now);
}

TEST_F(SnippetLibrarySavingTest, TheFileHoldsTheEarlierLibraryUntilTheSaveAndTheLaterAfter) {
  auto given = library(3);
  store.replaceAll(given);
  letSave();
  const auto earlier = storedBytes();
  ASSERT_TRUE(earlier);

  // A change, and the process killed before the save queue ran: the earlier library.
  store.recordUse(store.snippets->at(1));
  store.deleteSnippet(store.snippets->at(0));
  EXPECT_EQ(storedBytes(), earlier);
  // Shut-down writes the later one.
  defaults.flush();
  EXPECT_EQ(storedBytes(), encodeLibrary(store.snippets->toVector()));
  // No temporary file is left beside them and the lock that saves take.
  EXPECT_EQ(testing::namesIn(folder.path()),
            (std::vector<std::string>{".lock", "defaults.json", "snippets.json"}));
}

// Every switch stores the recent applications: that must not write the library again,
// only a change of the library does.
TEST_F(SnippetLibrarySavingTest, AnotherSettingLeavesTheLibraryFileAsItWas) {
  store.replaceAll(library(10));
  letSave();
  const ino_t written = inode(libraryFile);
  ASSERT_NE(written, 0u);
  const std::uintmax_t settingsSize = std::filesystem::file_size(file);
  defaults.set("switcherRecentApplications", platform::stringArrayValue({"org.atlas"}));
  letSave();
  EXPECT_EQ(inode(libraryFile), written);
  EXPECT_GT(std::filesystem::file_size(file), settingsSize);
  store.recordUse(store.snippets->at(4));
  letSave();
  EXPECT_NE(inode(libraryFile), written);
  EXPECT_EQ(storedBytes(), encodeLibrary(store.snippets->toVector()));
}

TEST_F(SnippetLibrarySavingTest, EveryChangeIsHeardAtOnceThoughTheWriteWaits) {
  store.replaceAll(library(40));
  countChanges();
  store.recordUse(store.snippets->at(35));
  EXPECT_EQ(lists, 1);
  EXPECT_EQ(notifications, 1);
  store.update(store.snippets->at(2), "Other", "", {SnippetContentBlock::text("x")});
  EXPECT_EQ(lists, 5);  // title, shortcut, content, date
  EXPECT_EQ(notifications, 2);
  // A reader of the setting sees the library as it is now, before any save.
  auto bytes = defaults.data(SnippetStore::defaultsKey);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(decodeLibrary(*bytes, 0), store.snippets->toVector());
}

TEST_F(SnippetLibrarySavingTest, ALaterChangeNeverReachesAnEarlierSnapshot) {
  store.replaceAll(library(2));
  auto snapshot = defaults.object(SnippetStore::defaultsKey);
  store.update(store.snippets->at(0), "Changed", "", {SnippetContentBlock::text("y")});
  ASSERT_TRUE(snapshot);
  auto earlier = decodeLibrary(*snapshot->get<platform::Data>(), 0);
  ASSERT_TRUE(earlier);
  EXPECT_EQ((*earlier)[0].title, "Title 0");
}

}  // namespace
}  // namespace orlune::snippets

namespace orlune::snippets {
namespace {

// The titles and shortcuts that the checks use follow every change, also while an
// update publishes its fields one by one.
TEST(SnippetStoreCanonicalsTest, FollowEveryChange) {
  orlune::platform::sim::SimDesktop desktop;
  desktop.install();
  platform::text::setCurrentLocale("en_US");
  SnippetStore store(desktop.defaults);
  store.replaceAll(library(45));
  EXPECT_FALSE(store.isTitleAvailable("title 40"));
  std::vector<std::pair<bool, bool>> heard;  // new title taken, old shortcut free
  auto subscription = store.snippets.subscribe([&](const SnippetList&) {
    heard.emplace_back(!store.isTitleAvailable("R\u00e9sum\u00e9"), store.isShortcutAvailable("S40"));
  });
  store.update(store.snippets->at(40), "Resume", "new40", {SnippetContentBlock::text("x")});
  EXPECT_EQ(heard, (std::vector<std::pair<bool, bool>>{{true, false}, {true, true}, {true, true},
                                                       {true, true}}));
  EXPECT_TRUE(store.isTitleAvailable("Title 40"));
  EXPECT_FALSE(store.isShortcutAvailable("NEW40"));
  EXPECT_TRUE(store.isTitleAvailable("Resume", store.snippets->at(40).id()));
  store.deleteSnippet(store.snippets->at(40));
  EXPECT_TRUE(store.isTitleAvailable("resume"));
  EXPECT_TRUE(store.isShortcutAvailable("new40"));
  store.add("Title 40", "s40", {SnippetContentBlock::text("again")});
  EXPECT_FALSE(store.isTitleAvailable("TITLE 40"));
  // A list assigned from outside the store is read afresh.
  store.snippets.set(SnippetList(library(2)));
  EXPECT_TRUE(store.isTitleAvailable("Title 40"));
  EXPECT_FALSE(store.isTitleAvailable("Title 1"));
}

}  // namespace
}  // namespace orlune::snippets
