#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "snippets/snippet_json.h"
#include "snippets/snippet_store.h"
#include "support/sim_fixture.h"
#include "support/temp_folder.h"

namespace orlune::snippets {
namespace {

namespace fs = std::filesystem;

const std::string garbage = R"([{"id":"11111111-2222-4333-8444-555555555555","title":7}])";

class UnreadableLibrary : public testing::SimDesktopTest {
 protected:
  UnreadableLibrary() {
    desktop.defaults.set(SnippetStore::defaultsKey, platform::Data(garbage.begin(), garbage.end()));
  }

  fs::path dataFolder() { return fs::path(desktop.folders.dataFolder()); }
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
  std::size_t storedCount() {
    auto bytes = desktop.defaults.data(SnippetStore::defaultsKey);
    auto library = bytes ? decodeLibrary(*bytes, 0) : std::nullopt;
    return library ? library->size() : 0;
  }

  // The user's own data folder, which a run on the simulated desktop must leave alone.
  testing::TempFolder home;
  testing::ScopedEnv xdg{"XDG_DATA_HOME", home.path().string()};
};

TEST_F(UnreadableLibrary, IsSetAsideOnceBeforeTheFirstWrite) {
  SnippetStore store(desktop.defaults);
  EXPECT_TRUE(store.snippets.get().empty());
  EXPECT_TRUE(setAsideContents().empty());  // reading alone writes nothing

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
  std::ofstream(dataFolder()) << "a file where the folder should be";
  SnippetStore store(desktop.defaults);
  store.add("First", "", {SnippetContentBlock::text("1")});
  EXPECT_EQ(store.snippets.get().size(), 1u);
  EXPECT_EQ(desktop.defaults.data(SnippetStore::defaultsKey),
            platform::Data(garbage.begin(), garbage.end()));

  // Once the folder can be made, the next change sets the bytes aside and writes.
  fs::remove(dataFolder());
  store.add("Second", "", {SnippetContentBlock::text("2")});
  EXPECT_EQ(setAsideContents(), std::vector<std::string>{garbage});
  EXPECT_EQ(storedCount(), 2u);
}

}  // namespace
}  // namespace orlune::snippets
