/*
 * Tests exportSettings and importSettings, the wrappers that turn the settings backup into a
 * status line and a failed flag. Each failure also beeps. A successful import calls the given
 * reload callback and then posts orluneSettingsImported. The fixture resets the shared snippet
 * store on both sides of each test and records the imported notice into events next to the reload
 * calls. That lets tests check their order, and check that a failure leaves both out.
 */
#include "settings/backup_actions.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/defaults.h"
#include "platform/notifications.h"
#include "platform/text.h"
#include "snippets/snippet_store.h"
#include "support/sim_fixture.h"
#include "support/temp_folder.h"

namespace orlune::settings {
namespace {

using snippets::SnippetContentBlock;
using snippets::SnippetStore;

class BackupActionsTest : public testing::SimDesktopTest {
 protected:
  BackupActionsTest() {
    platform::text::setCurrentLocale("en_US");
    registerCmdTabDefaults();
    SnippetStore::resetShared();
    // Delivered on the posting thread, so the notice is already in events when importSettings
    // returns.
    imported = desktop.notifications.addObserver(
        std::string(orluneSettingsImported), nullptr, platform::NotificationCenter::Delivery::postingThread,
        [this](const platform::Notification&) { events.push_back("imported notice"); });
  }
  // Resets the shared store again so that its snippets do not carry over into other tests.
  ~BackupActionsTest() override { SnippetStore::resetShared(); }

  testing::TempFolder folder;
  std::vector<std::string> events;
  platform::Subscription imported;
};

TEST_F(BackupActionsTest, ExportThenImportRestoresAndAnnounces) {
  SnippetStore::shared().add("Signature", "sig", {SnippetContentBlock::text("Best,\nMe")});
  desktop.defaults.set("launchAtLoginEnabled", false);
  auto path = folder / "orlune-settings.toml";
  auto exported = exportSettings(path);
  EXPECT_EQ(exported.status, "Exported orlune-settings.toml.");
  EXPECT_FALSE(exported.failed);

  // Empties the library, flips the setting, and marks the login item as enabled with zeroed
  // counters. The import must then undo each of these.
  SnippetStore::shared().replaceAll({});
  desktop.defaults.set("launchAtLoginEnabled", true);
  desktop.loginItem.registerCalls = desktop.loginItem.unregisterCalls = 0;
  desktop.loginItem.state = platform::LoginItemStatus::enabled;
  auto outcome = importSettings(path, [this] { events.push_back("reload"); });
  EXPECT_EQ(outcome.status, "Imported orlune-settings.toml.");
  EXPECT_EQ(desktop.beeper.count, 0);
  ASSERT_EQ(SnippetStore::shared().snippets.get().size(), 1u);
  EXPECT_EQ(SnippetStore::shared().snippets.get()[0].title, "Signature");
  EXPECT_FALSE(desktop.defaults.boolean("launchAtLoginEnabled"));
  // The file says false, so the login item is unregistered exactly once.
  EXPECT_EQ(desktop.loginItem.unregisterCalls, 1);  // the login item follows the file
  // The reload callback runs before the notice is posted.
  EXPECT_EQ(events, (std::vector<std::string>{"reload", "imported notice"}));
}

TEST_F(BackupActionsTest, FailuresBeepAndSayWhy) {
  auto bad = folder / "bad.toml";
  // "maybe" is no valid value. It sits on the file's second line, which the message names.
  std::ofstream(bad) << "[defaults]\nswitcherEnabled = maybe\n";
  auto outcome = importSettings(bad, [this] { events.push_back("reload"); });
  EXPECT_EQ(outcome.status, "Import failed: Invalid value near line 2.");
  EXPECT_TRUE(outcome.failed);
  EXPECT_EQ(desktop.beeper.count, 1);
  // A failed import neither reloads nor posts the notice.
  EXPECT_TRUE(events.empty());

  // An empty callback is accepted. A missing file fails as unreadable text.
  EXPECT_EQ(importSettings(folder / "missing.toml", {}).status,
            "Import failed: The file could not be read as text.");
  // The export fails when it creates its temporary file, and the status carries the system's error
  // text.
  auto exported = exportSettings(folder / "no-such-folder" / "x.toml");
  EXPECT_TRUE(exported.failed);
  EXPECT_EQ(exported.status, "Export failed: could not create temporary: No such file or directory");
  // Three failures in this test give three beeps.
  EXPECT_EQ(desktop.beeper.count, 3);
}

// Importing a file that is no backup at all would only empty the library: refused. A
// backup of an empty library (its "[defaults]" and no snippet) still empties it.
TEST_F(BackupActionsTest, AFileThatIsNoBackupChangesNothing) {
  SnippetStore::shared().add("Signature", "sig", {SnippetContentBlock::text("Best")});
  desktop.defaults.set("switcherEnabled", true);
  // An empty file, a file of only comments, and a setting with no "[defaults]" table are all
  // refused.
  const char* notBackups[] = {"", "# only a comment\n\n", "switcherEnabled = false\n"};
  int beeps = 0;
  for (const char* text : notBackups) {
    SCOPED_TRACE(text);
    auto file = folder / "empty.toml";
    std::ofstream(file) << text;
    auto outcome = importSettings(file, [this] { events.push_back("reload"); });
    EXPECT_EQ(outcome.status, "Import failed: The file is not a settings backup.");
    EXPECT_TRUE(outcome.failed);
    // Each refusal adds exactly one beep and leaves the snippet and the setting as they were.
    EXPECT_EQ(desktop.beeper.count, ++beeps);
    EXPECT_EQ(SnippetStore::shared().snippets->size(), 1u);
    EXPECT_TRUE(desktop.defaults.boolean("switcherEnabled"));
    EXPECT_TRUE(events.empty());
  }

  auto emptyLibrary = folder / "backup.toml";
  // A "[defaults]" table alone makes the file a backup, so this import empties the library.
  std::ofstream(emptyLibrary) << "[defaults]\nswitcherEnabled = false\n";
  EXPECT_EQ(importSettings(emptyLibrary, {}).status, "Imported backup.toml.");
  EXPECT_TRUE(SnippetStore::shared().snippets->empty());
  EXPECT_FALSE(desktop.defaults.boolean("switcherEnabled"));
}

}  // namespace
}  // namespace orlune::settings
