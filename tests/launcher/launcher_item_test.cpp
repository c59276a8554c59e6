/*
 * Checks that each LauncherItem factory yields the right kind, a prefixed identifier and a display
 * name, and that the typed accessors return the payload of the matching kind and null otherwise.
 * The caffeine action's name follows the shared CaffeineController, so that test drives the
 * controller and drains the simulated dispatch queue between reads. Other checks fix
 * LauncherAction raw values and their order, how FileSearchResult splits a path, and how app row
 * identity differs from LaunchableApp equality.
 */
#include <gtest/gtest.h>

#include "app/caffeine_controller.h"
#include "launcher/launcher_item.h"
#include "support/sim_fixture.h"

namespace orlune::launcher {
namespace {

using Kind = LauncherItem::Kind;

class LauncherItemTest : public testing::SimDesktopTest {};

TEST_F(LauncherItemTest, IdentifiersCarryTheirKindPrefixAndNamesTheirText) {
  auto snippet = snippets::TextSnippet(platform::Uuid::random(), "Greeting", "hi",
                                       {snippets::SnippetContentBlock::text("Hello")}, 0, 0);
  // The text mixes CR LF and a tab to show that a clipboard row's name turns each into one space:
  // "a\r\nb\tc" is named "a b c".
  clipboard::ClipboardEntry entry{platform::Uuid::random(), "a\r\nb\tc", std::nullopt,
                                  std::nullopt, 0};
  struct Case {
    LauncherItem item;
    Kind kind;
    std::string id;
    std::string name;
  };
  // Later checks index this vector, so its order matters: 0 is the app row, 5 the "abc" file
  // search and 8 the snippet. Quotes inside a file-search query are not escaped in the identifier
  // or the name; the name just wraps the query in another pair.
  std::vector<Case> cases{
      {LauncherItem::app({"com.example.atlas", "Atlas", "/Applications/Atlas.app"}), Kind::app,
       "com.example.atlas", "Atlas"},
      {LauncherItem::command(windows::WindowCommand::Case::leftHalf), Kind::command,
       "window:leftHalf", "Left Half"},
      {LauncherItem::action(LauncherAction::settings), Kind::action, "action:settings",
       "orlune Settings"},
      {LauncherItem::clipboardEntry(entry), Kind::clipboardEntry, "clip:" + entry.id.uuidString(),
       "a b c"},
      {LauncherItem::file({"/Users/x/a.txt"}), Kind::file, "file:/Users/x/a.txt", "a.txt"},
      {LauncherItem::fileSearch("abc"), Kind::fileSearch, "fileSearch:abc",
       "Search Files for \"abc\""},
      {LauncherItem::fileSearch("say \"hi\""), Kind::fileSearch, "fileSearch:say \"hi\"",
       "Search Files for \"say \"hi\"\""},
      {LauncherItem::fileSearchStatus("Searching files..."), Kind::fileSearchStatus,
       "fileSearchStatus:Searching files...", "Searching files..."},
      {LauncherItem::snippet(snippet), Kind::snippet, "snippet:" + snippet.id().uuidString(),
       "Greeting"},
      {LauncherItem::screenshot(screenshot::ScreenshotCommand::Case::fullScreen), Kind::screenshot,
       "screenshot:fullScreen", "Capture Full Screen"},
      {LauncherItem::webSearch("a b"), Kind::webSearch, "web:a b", "Search Web for \"a b\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.item.kind(), c.kind) << c.id;
    EXPECT_EQ(c.item.id(), c.id);
    EXPECT_EQ(c.item.name(), c.name) << c.id;
  }
  // Identifiers hold upper-case UUIDs.
  EXPECT_EQ(cases[8].item.id().substr(8), snippet.id().uuidString());
  EXPECT_EQ(*cases[5].item.textValue(), "abc");
  EXPECT_EQ(cases[8].item.snippetValue()->title, "Greeting");
  EXPECT_EQ(cases[0].item.snippetValue(), nullptr);
}

TEST_F(LauncherItemTest, KeepAwakeIsNamedByItsStateWhenRead) {
  auto row = LauncherItem::action(LauncherAction::caffeine);
  EXPECT_EQ(row.name(), "Caffeinate");
  // The row is built before the change and read again after it, so its name is worked out on each
  // read; the new name shows only once runUntilIdle has drained the simulated dispatch queue.
  app::CaffeineController::shared().caffeinate();
  desktop.dispatch.runUntilIdle();
  EXPECT_EQ(row.name(), "Decaffeinate");
  app::CaffeineController::shared().decaffeinate();
  desktop.dispatch.runUntilIdle();
  EXPECT_EQ(row.name(), "Caffeinate");
  // The caffeine action has no symbol name; its row icon is the keep-awake cup kind instead.
  EXPECT_TRUE(LauncherAction::caffeine.symbol().empty());
}

TEST(LauncherActionValues, RawValuesAreExactAndInDeclarationOrder) {
  // fromRawValue matches exactly: a different case or a trailing space gives an empty result.
  EXPECT_EQ(LauncherAction::fromRawValue("caffeine"), LauncherAction::caffeine);
  EXPECT_FALSE(LauncherAction::fromRawValue("Settings"));
  EXPECT_FALSE(LauncherAction::fromRawValue("settings "));
  std::vector<std::string_view> raw;
  for (auto a : LauncherAction::allCases) raw.push_back(a.rawValue());
  EXPECT_EQ(raw, (std::vector<std::string_view>{"clipboardHistory", "settings", "snippets", "caffeine"}));
}

TEST(LauncherValues, FileResultsAndApplicationsCompareAsTheirFieldsDo) {
  struct Case {
    const char* path;
    const char* name;
    const char* parent;
  };
  // A trailing slash is dropped before the last component is taken, and the root path is its own
  // name with an empty parent.
  for (const Case& c : std::vector<Case>{{"/Users/x/a.txt", "a.txt", "/Users/x"},
                                         {"/a.txt", "a.txt", "/"},
                                         {"/Users/x/Folder/", "Folder", "/Users/x"},
                                         {"/", "/", ""}}) {
    FileSearchResult r{c.path};
    EXPECT_EQ(r.name(), c.name) << c.path;
    EXPECT_EQ(r.parentPath(), c.parent) << c.path;
  }
  LaunchableApp one{"com.example.a", "One", "/Applications/A.app"};
  LaunchableApp other{"com.example.a", "Other", "/Applications/A.app"};
  // An app row's identifier comes from the bundle identifier alone, so two apps differing only in
  // display name share a row id while the app values still compare unequal.
  EXPECT_EQ(LauncherItem::app(one).id(), LauncherItem::app(other).id());
  EXPECT_NE(one, other);
}

}  // namespace
}  // namespace orlune::launcher
