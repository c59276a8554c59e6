/*
 * Tests what `SnippetStore` does when the library it loads cannot be read. The store starts empty,
 * copies the old value into a "snippets.json.unreadable-" file in the data folder and logs where
 * it went. It does not set the same value aside again, and it keeps the old value in place until
 * it can be set aside. The fixture seeds undecodable bytes and points `XDG_DATA_HOME` at a
 * temporary folder, so the tests can confirm that nothing lands there. The last test uses a
 * settings file on disk with the library in a separate file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/atomic_file.h"
#include "platform/linux/file_defaults.h"
#include "snippets/snippet_json.h"
#include "snippets/snippet_store.h"
#include "support/sim_fixture.h"
#include "support/temp_folder.h"

namespace orlune::snippets {
namespace {

namespace fs = std::filesystem;

// Valid JSON, but the title is a number, so it does not decode as a library.
const std::string garbage = R"([{"id":"11111111-2222-4333-8444-555555555555","title":7}])";

class UnreadableLibrary : public testing::SimDesktopTest {
 protected:
  // Seeding happens here, before any store in a test is built.
  UnreadableLibrary() {
    desktop.defaults.set(SnippetStore::defaultsKey, platform::Data(garbage.begin(), garbage.end()));
  }

  fs::path dataFolder() { return fs::path(desktop.folders.dataFolder()); }
  // Every entry in the data folder must be a set-aside file; returns their contents, or nothing
  // when the folder does not exist.
  std::vector<std::string> setAsideContents() {
    std::vector<std::string> contents;
    if (!fs::exists(dataFolder())) return contents;
    for (const auto& entry : fs::directory_iterator(dataFolder())) {
      EXPECT_TRUE(entry.path().filename().string().starts_with("snippets.json.unreadable-"));
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream buffer;
      buffer << in.rdbuf();
      contents.push_back(buffer.str());
    }
    return contents;
  }
  // Returns 0 both when the key is absent and when its bytes do not decode.
  std::size_t storedCount() {
    auto bytes = desktop.defaults.data(SnippetStore::defaultsKey);
    auto library = bytes ? decodeLibrary(*bytes, 0) : std::nullopt;
    return library ? library->size() : 0;
  }

  // The user's own data folder, which a run on the simulated desktop must leave alone.
  testing::TempFolder home;
  testing::ScopedEnv xdg{"XDG_DATA_HOME", home.path().string()};
};

// At start the store is empty, the bytes are set aside once, the key is removed and the log names
// the move. The adds that follow write normally without setting aside again.
TEST_F(UnreadableLibrary, IsSetAsideOnceAtStartAndSaid) {
  SnippetStore store(desktop.defaults);
  EXPECT_TRUE(store.snippets.get().empty());
  EXPECT_EQ(setAsideContents(), std::vector<std::string>{garbage});
  EXPECT_FALSE(desktop.defaults.storedObject(SnippetStore::defaultsKey));
  ASSERT_FALSE(desktop.logger.records.empty());
  EXPECT_NE(desktop.logger.records.back().message.find("could not be read; moved to " +
                                                       (dataFolder() / "snippets.json").string()),
            std::string::npos)
      << desktop.logger.records.back().message;

  store.add("First", "", {SnippetContentBlock::text("1")});
  EXPECT_EQ(setAsideContents(), std::vector<std::string>{garbage});
  EXPECT_EQ(storedCount(), 1u);

  store.add("Second", "", {SnippetContentBlock::text("2")});
  EXPECT_EQ(setAsideContents(), std::vector<std::string>{garbage});
  EXPECT_EQ(storedCount(), 2u);

  // Another unreadable library later is kept beside the first, not over it.
  desktop.defaults.set(SnippetStore::defaultsKey, platform::Value(std::string("not data")));
  SnippetStore again(desktop.defaults);
  again.recordUse(store.snippets.get().front());
  again.deleteSnippet(store.snippets.get().front());
  auto contents = setAsideContents();
  std::ranges::sort(contents);
  EXPECT_EQ(contents, (std::vector<std::string>{garbage, "not data"}));
  EXPECT_TRUE(fs::is_empty(home.path()));
}

TEST_F(UnreadableLibrary, AValueOfAnotherKindIsSetAsideLikeUnreadableBytes) {
  // A value of another kind is set aside in a tagged JSON form: for example, the array ["a",1]
  // becomes {"array":[{"string":"a"},{"int":1}]}.
  const std::pair<platform::Value, std::string> kinds[] = {
      {platform::Array{"a", 1}, R"({"array":[{"string":"a"},{"int":1}]})"},
      {platform::Dictionary{{"k", true}}, R"({"dictionary":{"k":{"bool":true}}})"},
      {std::int64_t{7}, R"({"int":7})"},
  };
  std::vector<std::string> expected;
  for (const auto& [value, form] : kinds) {
    desktop.defaults.set(SnippetStore::defaultsKey, value);
    SnippetStore store(desktop.defaults);
    EXPECT_TRUE(store.snippets.get().empty());
    store.add("Note", "", {SnippetContentBlock::text("kept")});
    EXPECT_EQ(storedCount(), 1u);
    expected.push_back(form);
  }
  auto contents = setAsideContents();
  std::ranges::sort(contents);
  std::ranges::sort(expected);
  EXPECT_EQ(contents, expected);
  EXPECT_TRUE(fs::is_empty(home.path()));
}

TEST_F(UnreadableLibrary, IsNotOverwrittenWhenItCannotBeSetAside) {
  // A regular file at the data folder's path blocks setting aside. The add still takes effect in
  // memory, but the stored bytes are left untouched.
  std::ofstream(dataFolder()) << "a file where the folder should be";
  SnippetStore store(desktop.defaults);
  store.add("First", "", {SnippetContentBlock::text("1")});
  EXPECT_EQ(store.snippets.get().size(), 1u);
  EXPECT_EQ(desktop.defaults.data(SnippetStore::defaultsKey),
            platform::Data(garbage.begin(), garbage.end()));

  // Once the folder can be made, the next change sets the bytes aside and writes.
  fs::remove(dataFolder());
  // Once the folder can be made, the next change sets the old bytes aside and saves both snippets,
  // the earlier one included.
  store.add("Second", "", {SnippetContentBlock::text("2")});
  EXPECT_EQ(setAsideContents(), std::vector<std::string>{garbage});
  EXPECT_EQ(storedCount(), 2u);
}

// The library in its own file beside the settings: a damaged one is said at start and
// moved aside as it is, the program starts with none, and the next save writes a new one.
TEST(UnreadableLibraryFile, IsSaidAndSetAsideAtStartAsItIs) {
  // Truncated JSON, an object where a list is expected, and an empty file.
  const std::string damaged[] = {
      R"([{"id":"11111111-2222-4333-8444-555555555555","title":"Cut off)",
      R"({"title":"an object, not a list"})",
      "",
  };
  for (const auto& bytes : damaged) {
    SCOPED_TRACE(bytes);
    testing::TempFolder folder;
    const fs::path settings = folder / "defaults.json", library = folder / "snippets.json";
    // The settings file also carries another setting, so the test can check that it survives the
    // rewrite.
    ASSERT_TRUE(platform::writeFileAtomically(
                    settings, platform::linux_platform::encodeDefaults(
                                  {{"snippets", platform::Data{'['}}, {"switcherEnabled", false}},
                                  true))
                    .ok());
    ASSERT_TRUE(platform::writeFileAtomically(library, bytes).ok());
    platform::sim::SimDesktop desktop;
    desktop.install();
    auto persistence = std::make_unique<platform::linux_platform::FileDefaultsPersistence>(
        settings, &desktop.logger);
    // The raw pointer reads `lastError` after ownership moves into `UserDefaults`, and is used
    // only inside the block where that object lives.
    auto* file = persistence.get();
    {
      platform::UserDefaults defaults(desktop.notifications, std::move(persistence));
      SnippetStore store(defaults);
      EXPECT_TRUE(store.snippets->empty());
      // The damaged file is moved, not copied: it is gone from its place and exactly one set-aside
      // file holds its bytes unchanged.
      EXPECT_FALSE(fs::exists(library));
      std::vector<fs::path> aside;
      for (const auto& e : fs::directory_iterator(folder.path()))
        if (e.path().filename().string().starts_with("snippets.json.unreadable-"))
          aside.push_back(e.path());
      ASSERT_EQ(aside.size(), 1u);
      EXPECT_EQ(platform::readWholeFile(aside[0]).contents, bytes);
      EXPECT_EQ(file->lastError(), "snippet library file " + library.string() +
                                       " could not be read; moved to " + aside[0].string() +
                                       ", starting with no snippets");
      ASSERT_FALSE(desktop.logger.records.empty());
      EXPECT_EQ(desktop.logger.records.back().message, file->lastError());

      store.add("Kept", "", {SnippetContentBlock::text("kept")});
      // Flushing writes the new library; the set-aside file must stay as it was.
      defaults.flush();
      EXPECT_EQ(platform::readWholeFile(aside[0]).contents, bytes);
    }
    // Read back without a word: the new library and the settings beside it.
    platform::linux_platform::FileDefaultsPersistence again(settings);
    auto values = again.load();
    EXPECT_EQ(again.lastError(), "");
    ASSERT_TRUE(values.contains("snippets"));
    auto kept = decodeLibrary(*values.at("snippets").get<platform::Data>(), 0);
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->size(), 1u);
    EXPECT_EQ(kept->front().title, "Kept");
    EXPECT_EQ(values.at("switcherEnabled"), platform::Value(false));
  }
}

}  // namespace
}  // namespace orlune::snippets
