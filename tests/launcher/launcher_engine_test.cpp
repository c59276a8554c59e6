/*
 * Tests LauncherEngine, which ranks result rows for the query from installed applications,
 * snippets, built-in actions, window commands and screenshot actions, and keeps a list of recent
 * row identifiers in the defaults. The fixture builds the engine on first use over a fresh
 * AppCatalog. Whatever applications and recents exist at that moment are what it reads, and
 * resetting engine_ forces a fresh read. Results are updated by setting query and draining the
 * dispatch queue, which is what type does. Later tests cover selection movement, the clipboard
 * history and file search submodes, and prepareForShow.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/caffeine_controller.h"
#include "app/defaults.h"
#include "clipboard/clipboard_history_store.h"
#include "launcher/app_catalog.h"
#include "launcher/launcher_engine.h"
#include "platform/notifications.h"
#include "snippets/snippet_store.h"
#include "support/sim_fixture.h"

namespace orlune::launcher {
namespace {

using Kind = LauncherItem::Kind;

std::vector<std::string> ids(const std::vector<LauncherItem>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row.id());
  return out;
}

std::vector<std::string> names(const std::vector<LauncherItem>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row.name());
  return out;
}

class LauncherEngineTest : public testing::SimDesktopTest {
 protected:
  // Registers the default values of the settings keys the engine reads, before any test touches
  // the engine.
  LauncherEngineTest() { settings::registerCmdTabDefaults(); }

  void install(const std::string& name, const std::string& id,
               const std::string& folder = "/Applications") {
    desktop.files.installApplication(name, id, folder);
  }
  void storeRecents(std::vector<std::string> list) {
    desktop.defaults.set(settings::keys::launcherRecentApps.key, platform::stringArrayValue(list));
  }
  // The snippet just added is the last in the store, and it is returned so a test can build its
  // snippet row identifier.
  snippets::TextSnippet addSnippet(const std::string& title) {
    snippetStore.add(title, "", {snippets::SnippetContentBlock::text("body of " + title)});
    return snippetStore.snippets->back();
  }
  // Built lazily, with the catalog first since the engine is given a reference to it; the catalog
  // scans at this point.
  LauncherEngine& engine() {
    if (!engine_) {
      catalog_ = std::make_unique<AppCatalog>();
      engine_ = std::make_unique<LauncherEngine>(*catalog_, clipboard, snippetStore);
    }
    return *engine_;
  }
  // Launches the simulated copying application once and reuses it, then polls so the history picks
  // up the new text.
  void copy(const std::string& text) {
    if (!quill) quill = desktop.workspace.launch(platform::sim::AppTraits{"Quill", "com.example.quill", std::nullopt});
    desktop.pasteboard.copyText(*quill, text);
    clipboard.pollPasteboard();
  }
  void type(const std::string& q) {
    engine().query = q;
    // Draining the queue is what turns the new query into results.
    desktop.dispatch.runUntilIdle();
  }

  clipboard::ClipboardHistoryStore clipboard{std::filesystem::path()};
  snippets::SnippetStore snippetStore{desktop.defaults};
  std::unique_ptr<AppCatalog> catalog_;
  std::unique_ptr<LauncherEngine> engine_;
  std::shared_ptr<platform::sim::SimApplication> quill;
};

// The action rows in their fixed order, which is what an empty query shows when there are no
// recents.
const std::vector<std::string> allActions{"action:clipboardHistory", "action:settings",
                                          "action:snippets", "action:caffeine"};

TEST_F(LauncherEngineTest, AnEmptyQueryListsRecentsThenTheMissingActions) {
  EXPECT_EQ(ids(engine().results.get()), allActions);
  EXPECT_EQ(names(engine().results.get()),
            (std::vector<std::string>{"Clipboard History", "orlune Settings", "orlune Snippets",
                                      "Caffeinate"}));

  install("Atlas", "com.example.atlas");
  storeRecents({"action:settings", "com.example.atlas"});
  // A fresh engine is needed, since recents are read only when the engine is built.
  engine_.reset();
  EXPECT_EQ(ids(engine().results.get()),
            (std::vector<std::string>{"action:settings", "com.example.atlas",
                                      "action:clipboardHistory", "action:snippets",
                                      "action:caffeine"}));
}

TEST_F(LauncherEngineTest, RecentIdentifiersRestoreOnlyRowsThatStillExist) {
  install("Atlas", "com.example.atlas");
  auto snippet = addSnippet("Greeting");
  std::string lowerUuid = snippet.id().uuidString();
  for (auto& c : lowerUuid) c = static_cast<char>(std::tolower(c));
  windows::WindowCommand::setEnabled(false, windows::WindowCommand::Case::maximize);
  // The lowercase snippet id, disabled or unknown window commands, the web and clip rows, a
  // missing app, a second Atlas and the miscased action are all dropped. Actions not already
  // listed follow in their fixed order.
  storeRecents({"window:leftHalf", "window:maximize", "window:nothing", "snippet:" + lowerUuid,
                "snippet:" + snippet.id().uuidString(), "screenshot:area", "web:atlas",
                "clip:whatever", "com.example.atlas", "com.example.gone", "action:settings",
                "com.example.atlas", "action:Settings"});
  // The second naming of a row is skipped.
  EXPECT_EQ(ids(engine().results.get()),
            (std::vector<std::string>{"window:leftHalf", "snippet:" + snippet.id().uuidString(),
                                      "screenshot:area", "com.example.atlas", "action:settings",
                                      "action:clipboardHistory", "action:snippets",
                                      "action:caffeine"}));

  desktop.defaults.set(settings::keys::screenshotActionsEnabled.key, false);
  // prepareForShow rebuilds the rows, so screenshot:area drops out once disabled and Atlas moves
  // up to the third place.
  engine().prepareForShow();
  EXPECT_EQ(ids(engine().results.get())[2], "com.example.atlas");
}

TEST_F(LauncherEngineTest, SpacesAndTabsCountAsEmptyButALineBreakIsAQuery) {
  type(" \t ");
  EXPECT_EQ(ids(engine().results.get()), allActions);
  type("\n");
  // A line break is a query that nothing matches, so only the two fallback rows remain.
  EXPECT_EQ(ids(engine().results.get()), (std::vector<std::string>{"web:\n", "fileSearch:\n"}));
  // The query is trimmed of spaces only for ranking; the fallback rows carry it trimmed.
  type("  settings ");
  auto rows = engine().results.get();
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows.front().id(), "action:settings");
  EXPECT_EQ(rows[rows.size() - 2].id(), "web:settings");
  EXPECT_EQ(rows.back().name(), "Search Files for \"settings\"");
}

TEST_F(LauncherEngineTest, RanksWithTieBreaksAndCutsToSixteenPlusTwoFallbacks) {
  install("Beta Notes", "com.example.beta");
  install("alpha Notes", "com.example.alpha");
  auto snippet = addSnippet("Notes");
  install("Notes", "com.example.notes");
  // The snippet and the app named exactly Notes score alike and come before the two longer names.
  type("notes");
  // Equal scores: the snippet first; then alpha before Beta.
  EXPECT_EQ(ids(engine().results.get()),
            (std::vector<std::string>{"snippet:" + snippet.id().uuidString(), "com.example.notes",
                                      "com.example.alpha", "com.example.beta", "web:notes",
                                      "fileSearch:notes"}));

  for (int i = 0; i < 30; ++i) install("Tool " + std::to_string(i), "com.example.t" + std::to_string(i));
  // Rescans the catalog so the thirty new apps become candidates.
  engine().prepareForShow();
  type("tool");
  const auto& rows = engine().results.get();
  // Sixteen ranked rows plus the web and file search fallbacks.
  ASSERT_EQ(rows.size(), 18u);
  // Shorter names are closer prefixes; equal scores go by name.
  EXPECT_EQ(rows[0].name(), "Tool 0");
  // Places 0 to 9 are the one-digit names. Places 10 to 15 are the first six two-digit names by
  // name, and Tool 16 onward are cut off.
  EXPECT_EQ(rows[9].name(), "Tool 9");
  EXPECT_EQ(rows[10].name(), "Tool 10");
  EXPECT_EQ(rows[15].name(), "Tool 15");
  EXPECT_EQ(rows[16].kind(), Kind::webSearch);
  EXPECT_EQ(rows[17].kind(), Kind::fileSearch);
}

TEST_F(LauncherEngineTest, ARecentRowIsBoostedByItsPosition) {
  install("Aqrxb", "com.example.a");      // contains "qrx": 300
  install("Q R X Tool", "com.example.q");  // initials "qrxt": 500
  install("Bqrx", "com.example.b");        // contains "qrx": 300
  storeRecents({"com.example.a"});
  type("qrx");
  // 300 + 80 ranks between the plain initials match and the plain contained one.
  EXPECT_EQ(ids(engine().results.get()),
            (std::vector<std::string>{"com.example.q", "com.example.a", "com.example.b", "web:qrx",
                                      "fileSearch:qrx"}));
  // First place in the recents gives the full boost; a row absent from the recents gets none.
  EXPECT_EQ(engine().recentBoost(engine().results->at(1)), 80);
  EXPECT_EQ(engine().recentBoost(engine().results->at(2)), 0);
}

TEST_F(LauncherEngineTest, TheBoostFallsByTenPerPlaceAndEndsAtTheNinth) {
  // The boost is 80 minus 10 per place, and the repeated r0 at the end does not change r0's first
  // place.
  storeRecents({"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r0"});
  const int expected[] = {80, 70, 60, 50, 40, 30, 20, 10, 0, 0};
  for (int p = 0; p < 10; ++p) {
    auto id = "r" + std::to_string(p);
    EXPECT_EQ(engine().recentBoost(LauncherItem::app({id, id, "/Applications/" + id + ".app"})),
              expected[p])
        << id;
  }
  EXPECT_EQ(engine().recentBoost(LauncherItem::app({"other", "other", "/Applications/other.app"})), 0);

  // The eighth place still lifts a row over an equal one; the ninth does not.
  install("Zqrx Eighth", "com.example.eighth");
  install("Yqrx Ninth", "com.example.ninth");
  install("Xqrx Never", "com.example.never");
  // eighth sits at index 7 for a boost of 10 and beats never. ninth sits at index 8 for 0, ties
  // with never, and loses to it by name.
  storeRecents({"p0", "p1", "p2", "p3", "p4", "p5", "p6", "com.example.eighth", "com.example.ninth"});
  engine_.reset();
  type("qrx");
  EXPECT_EQ(ids(engine().results.get()),
            (std::vector<std::string>{"com.example.eighth", "com.example.never", "com.example.ninth",
                                      "web:qrx", "fileSearch:qrx"}));
}

TEST_F(LauncherEngineTest, RowsEqualInAllButIdentifierGoByTheNormalisedIdentifier) {
  // Names equal but for case; identifiers whose byte order differs from their
  // normalised order (a decomposed accent sorts as the composed one).
  install("NOTES", "com.example.e\xCC\x81z");
  install("Notes", "com.example.b");
  install("notes", "com.example.\xC3\xA9");
  type("notes");
  // The names tie ignoring case, so the identifiers decide. b comes first, and the composed one is
  // a prefix of the normalised decomposed one, so it sorts before it.
  EXPECT_EQ(ids(engine().results.get()),
            (std::vector<std::string>{"com.example.b", "com.example.\xC3\xA9", "com.example.e\xCC\x81z",
                                      "web:notes", "fileSearch:notes"}));
}

TEST_F(LauncherEngineTest, RecordingMovesToTheFrontAndKeepsEight) {
  storeRecents({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"});
  engine();
  // A longer stored list is used whole until the first recording.
  EXPECT_EQ(engine().recentIDs().size(), 10u);
  engine().recordRecent(LauncherItem::action(LauncherAction::snippets));
  EXPECT_EQ(engine().recentIDs(),
            (std::vector<std::string>{"action:snippets", "a", "b", "c", "d", "e", "f", "g"}));
  // An identifier already in the list moves to the front instead of being added a second time.
  engine().recordRecent(LauncherItem::app({"d", "D", "/Applications/D.app"}));
  EXPECT_EQ(engine().recentIDs(),
            (std::vector<std::string>{"d", "action:snippets", "a", "b", "c", "e", "f", "g"}));
  // Each recording also writes the list back to the defaults.
  EXPECT_EQ(desktop.defaults.stringArray(settings::keys::launcherRecentApps.key),
            engine().recentIDs());
}

TEST_F(LauncherEngineTest, ASettingsImportIsReadBeforeTheNextRecording) {
  engine().recordRecent(LauncherItem::action(LauncherAction::settings));
  storeRecents({"com.example.imported"});
  // After the import notification the engine reads the stored list again. The recording made
  // before is replaced by the imported entry, and the next recording goes in front of it.
  desktop.notifications.post(std::string(settings::orluneSettingsImported));
  desktop.dispatch.runUntilIdle();
  engine().recordRecent(LauncherItem::action(LauncherAction::snippets));
  EXPECT_EQ(engine().recentIDs(),
            (std::vector<std::string>{"action:snippets", "com.example.imported"}));
}

TEST_F(LauncherEngineTest, WhatTheRowsReadLiveFollowsTheSettingsWithoutANewShow) {
  type("caf");
  EXPECT_EQ(engine().results->front().name(), "Caffeinate");
  app::CaffeineController::shared().caffeinate();
  desktop.dispatch.runUntilIdle();
  // Caffeinating renames the row, which is found by its new name with no prepareForShow in
  // between.
  type("deca");
  EXPECT_EQ(engine().results->front().name(), "Decaffeinate");
  app::CaffeineController::shared().decaffeinate();
  desktop.dispatch.runUntilIdle();

  type("capture area");
  EXPECT_EQ(engine().results->front().id(), "screenshot:area");
  desktop.defaults.set(settings::keys::screenshotActionsEnabled.key, false);
  // The query is changed each time so the rows are ranked again; with the setting off, no
  // screenshot row matches and a fallback leads.
  type("capture are");
  EXPECT_EQ(engine().results->front().kind(), Kind::webSearch);

  type("left half");
  EXPECT_EQ(engine().results->front().id(), "window:leftHalf");
  windows::WindowCommand::setEnabled(false, windows::WindowCommand::Case::leftHalf);
  type("left hal");
  EXPECT_NE(engine().results->front().id(), "window:leftHalf");
}

TEST_F(LauncherEngineTest, NewSnippetsAndApplicationsAreCandidates) {
  type("zephyr");
  // Only the two fallback rows before anything matches.
  EXPECT_EQ(engine().results->size(), 2u);
  addSnippet("Zephyr note");
  // A new snippet is a candidate at once, while a new app needs the rescan done by prepareForShow.
  type("zephy");
  EXPECT_EQ(engine().results->front().kind(), Kind::snippet);
  install("Zephyr", "com.example.zephyr");
  engine().prepareForShow();
  type("zephyr");
  EXPECT_EQ(engine().results->front().id(), "com.example.zephyr");
}

TEST_F(LauncherEngineTest, SelectionMovesWithinTheRows) {
  auto& e = engine();
  // Selection is held within the four action rows, from 0 up to 3.
  e.moveSelection(-1);
  EXPECT_EQ(e.selection.get(), 0);
  e.moveSelection(10);
  EXPECT_EQ(e.selection.get(), 3);
  EXPECT_EQ(e.selectedItem()->id(), "action:caffeine");
  e.selectFirstResult();
  EXPECT_EQ(e.selection.get(), 0);
  e.selectLastResult();
  EXPECT_EQ(e.selection.get(), 3);
  e.results = std::vector<LauncherItem>{};
  e.moveSelection(1);
  // With no rows neither call changes the selection, and selectedItem gives nothing.
  e.selectLastResult();
  EXPECT_EQ(e.selection.get(), 3);
  EXPECT_FALSE(e.selectedItem());
}

TEST_F(LauncherEngineTest, ClipboardModeFiltersTheHistoryAndFollowsItsChanges) {
  copy("first note");
  copy("second thing");
  auto& e = engine();
  int reveal = e.revealToken.get();
  // Entering the mode bumps revealToken by one and lists the history newest first.
  e.enterClipboardHistory();
  EXPECT_EQ(e.mode.get(), LauncherMode::clipboardHistory);
  EXPECT_EQ(e.revealToken.get(), reveal + 1);
  EXPECT_EQ(names(e.results.get()), (std::vector<std::string>{"second thing", "first note"}));
  // The filter ignores case and matches inside the text.
  type("NOTE");
  EXPECT_EQ(names(e.results.get()), (std::vector<std::string>{"first note"}));
  EXPECT_EQ(e.results->front().kind(), Kind::clipboardEntry);

  type("");
  e.selectLastResult();
  copy("third");
  desktop.dispatch.runUntilIdle();
  EXPECT_EQ(names(e.results.get()), (std::vector<std::string>{"third", "second thing", "first note"}));
  // A new entry at the top leaves the selection at the same index, not on the same entry.
  EXPECT_EQ(e.selection.get(), 1);

  // Entries leaving the history pull a selection past the end back to the last row.
  e.selectLastResult();
  auto shorter = clipboard.entries.get();
  shorter.pop_back();
  clipboard.entries.set(shorter);
  desktop.dispatch.runUntilIdle();
  EXPECT_EQ(names(e.results.get()), (std::vector<std::string>{"third", "second thing"}));
  EXPECT_EQ(e.selection.get(), 1);
  e.selectFirstResult();
  copy("fourth");
  desktop.dispatch.runUntilIdle();
  shorter = clipboard.entries.get();
  ASSERT_EQ(shorter.size(), 3u);
  shorter.pop_back();
  clipboard.entries.set(shorter);
  desktop.dispatch.runUntilIdle();
  EXPECT_EQ(names(e.results.get()), (std::vector<std::string>{"fourth", "third"}));
  EXPECT_EQ(e.selection.get(), 0) << "a selection still inside stays";
  clipboard.entries.set({});
  desktop.dispatch.runUntilIdle();
  // With no entries the selection falls to 0.
  EXPECT_TRUE(e.results.get().empty());
  EXPECT_EQ(e.selection.get(), 0);

  e.exitSubmode();
  EXPECT_EQ(e.mode.get(), LauncherMode::main);
  // The query here was already empty, so main mode shows the action rows again.
  EXPECT_EQ(ids(e.results.get()), allActions);
}

TEST_F(LauncherEngineTest, FileSearchModeShowsItsStatusRowsAndThenTheResults) {
  desktop.fileIndex.add("/Users/me/report.pdf", "");
  desktop.fileIndex.add("/Users/me/notes.txt", "the report");
  auto& e = engine();
  int reveal = e.revealToken.get();
  e.enterFileSearch("report");
  EXPECT_EQ(e.mode.get(), LauncherMode::fileSearch);
  EXPECT_EQ(e.query.get(), "report");
  EXPECT_EQ(e.revealToken.get(), reveal + 1);
  EXPECT_TRUE(e.isSearchingFiles.get());
  // While the search runs, a single status row takes the place of results.
  EXPECT_EQ(names(e.results.get()), (std::vector<std::string>{"Searching files..."}));
  desktop.dispatch.runUntilIdle();
  EXPECT_FALSE(e.isSearchingFiles.get());
  // File rows keep the provider's order: the name match first, then the content match.
  EXPECT_EQ(ids(e.results.get()),
            (std::vector<std::string>{"file:/Users/me/report.pdf", "file:/Users/me/notes.txt"}));

  type("zzz");
  EXPECT_EQ(names(e.results.get()), (std::vector<std::string>{"No Spotlight results found"}));
  type(" \t");
  // A query of only whitespace starts no search and shows the prompt row.
  EXPECT_FALSE(e.isSearchingFiles.get());
  EXPECT_EQ(names(e.results.get()),
            (std::vector<std::string>{"Type to search filenames and indexed file contents"}));
  // Two quote marks normalise to nothing: searching, then at once no results.
  e.query = "\"\"";
  EXPECT_EQ(names(e.results.get()), (std::vector<std::string>{"No Spotlight results found"}));
  EXPECT_EQ(e.results->front().kind(), Kind::fileSearchStatus);
}

TEST_F(LauncherEngineTest, LeavingFileSearchDropsTheRunningSearch) {
  desktop.fileIndex.add("/Users/me/report.pdf", "");
  auto& e = engine();
  e.enterFileSearch("report");
  // Leaving the mode before the queue runs means the tool is never started.
  e.exitSubmode();
  desktop.dispatch.runUntilIdle();
  EXPECT_EQ(e.mode.get(), LauncherMode::main);
  EXPECT_FALSE(e.isSearchingFiles.get());
  EXPECT_EQ(ids(e.results.get()), allActions);
  EXPECT_TRUE(desktop.processes.argumentsOf("/usr/bin/mdfind").empty());
}

TEST_F(LauncherEngineTest, PrepareForShowRescansAndResetsEverything) {
  auto& e = engine();
  type("atlas");
  // No match yet: only the two fallback rows.
  EXPECT_EQ(e.results->size(), 2u);
  e.enterClipboardHistory();
  install("Atlas", "com.example.atlas");
  storeRecents({"com.example.atlas"});
  int reveal = e.revealToken.get();
  // Returns to main mode with an empty query, bumps revealToken, and rescans the applications.
  e.prepareForShow();
  EXPECT_EQ(e.mode.get(), LauncherMode::main);
  EXPECT_EQ(e.query.get(), "");
  EXPECT_EQ(e.revealToken.get(), reveal + 1);
  // The recents were read at construction; the new application is found by the rescan.
  EXPECT_EQ(ids(e.results.get()), allActions);
  type("atlas");
  EXPECT_EQ(e.results->front().id(), "com.example.atlas");
}

}  // namespace
}  // namespace orlune::launcher
