/*
 * Tests helpers for the app's own windows on the simulated desktop. These are the shared bridges
 * that open Settings and Snippets, WindowChrome's centred title label, and FnUsageSuppression's
 * restore of the system Fn usage preference. The bridges keep their open action in a process-wide
 * singleton, so the fixture's destructor clears both between tests. The restore tests write the
 * suppression's bookkeeping keys straight into defaults and set the system preference. They then
 * call the restore and check both the preference and whether the bookkeeping was removed.
 */
#include "app/fn_usage_suppression.h"
#include "app/window_bridges.h"
#include "app/window_chrome.h"
#include "platform/defaults.h"
#include "support/sim_fixture.h"

namespace orlune::app {
namespace {

class WindowShellTest : public testing::SimDesktopTest {
 protected:
  // The bridges outlive each test, and an action left set would still capture references into a
  // finished test's locals.
  ~WindowShellTest() override {
    SettingsWindowBridge::shared().setOpenAction(nullptr);
    SnippetsWindowBridge::shared().setOpenAction(nullptr);
  }
};

TEST_F(WindowShellTest, SettingsBridgeActivatesThenRunsTheStoredAction) {
  bool activeWhenRun = false;
  // The action records whether the app was already active when it ran, which shows openSettings
  // activates first.
  SettingsWindowBridge::shared().setOpenAction(
      [&] { activeWhenRun = desktop.workspace.ownApplicationActive(); });
  SettingsWindowBridge::shared().openSettings();
  EXPECT_TRUE(activeWhenRun);
  EXPECT_TRUE(desktop.appShell.sentActions.empty());
}

TEST_F(WindowShellTest, SettingsBridgeFallsBackToTheResponderChain) {
  // With no action stored, openSettings sends showSettingsWindow: and, when nothing handles it,
  // showPreferencesWindow: next. Once the first is marked handled, only it is sent.
  SettingsWindowBridge::shared().openSettings();
  EXPECT_EQ(desktop.appShell.sentActions,
            (std::vector<std::string>{"showSettingsWindow:", "showPreferencesWindow:"}));
  desktop.appShell.sentActions.clear();
  desktop.appShell.handledActions.insert("showSettingsWindow:");
  SettingsWindowBridge::shared().openSettings();
  EXPECT_EQ(desktop.appShell.sentActions, (std::vector<std::string>{"showSettingsWindow:"}));
}

TEST_F(WindowShellTest, SnippetsBridgeWithoutActionOnlyActivates) {
  // With no action, the Snippets bridge only activates the app and sends nothing, unlike the
  // Settings bridge.
  SnippetsWindowBridge::shared().openSnippets();
  EXPECT_TRUE(desktop.workspace.ownApplicationActive());
  EXPECT_TRUE(desktop.appShell.sentActions.empty());
  int runs = 0;
  SnippetsWindowBridge::shared().setOpenAction([&] { ++runs; });
  SnippetsWindowBridge::shared().openSnippets();
  EXPECT_EQ(runs, 1);
}

TEST_F(WindowShellTest, CentredTitleIsSetOnceAndCleared) {
  platform::WindowStyle style;
  style.titled = style.closable = true;
  auto window = desktop.windows.makeWindow("Snippets", style);
  // Setting the title twice keeps a single label, found by its identifier, holding the newest
  // text. The window's own title is updated too but stays hidden while the label shows it.
  WindowChrome::setCenteredTitle("Snippets", *window);
  WindowChrome::setCenteredTitle("Settings", *window);
  EXPECT_EQ(window->title(), "Settings");
  EXPECT_FALSE(window->isTitleVisible());
  auto views = window->titleBarSubviews();
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].identifier, "orlune.centeredWindowTitle");
  EXPECT_EQ(views[0].text, "Settings");

  // Clearing removes the label and makes the window's own title visible again.
  WindowChrome::clearCenteredTitle(*window);
  EXPECT_TRUE(window->titleBarSubviews().empty());
  EXPECT_TRUE(window->isTitleVisible());
}

TEST_F(WindowShellTest, CentredTitleReplacesAViewThatIsNoLabel) {
  platform::WindowStyle style;
  style.titled = true;
  auto window = desktop.windows.makeWindow("w", style);
  auto* sim = desktop.windows.find("w");
  sim->addTitleBarView({"other", false, ""});
  sim->addTitleBarView({"orlune.centeredWindowTitle", false, ""});
  // A view with the label's identifier that is not a text field is not reused. A new text field is
  // added as the third view, and clearing removes every view with that identifier, leaving only
  // the unrelated one.
  WindowChrome::setCenteredTitle("T", *window);
  auto views = window->titleBarSubviews();
  ASSERT_EQ(views.size(), 3u);
  EXPECT_TRUE(views[2].isTextField);
  EXPECT_EQ(views[2].text, "T");
  WindowChrome::clearCenteredTitle(*window);
  EXPECT_EQ(window->titleBarSubviews().size(), 1u);  // only the unrelated view stays
}

TEST_F(WindowShellTest, UntitledWindowGetsNoLabel) {
  // A default WindowStyle has no title bar, so only the window title text changes and it stays
  // hidden.
  auto window = desktop.windows.makeWindow("panel", platform::WindowStyle{});
  WindowChrome::setCenteredTitle("T", *window);
  EXPECT_EQ(window->title(), "T");
  EXPECT_FALSE(window->isTitleVisible());
  EXPECT_TRUE(window->titleBarSubviews().empty());
  WindowChrome::clearCenteredTitle(*window);
  EXPECT_FALSE(window->isTitleVisible());  // nothing happens without a title bar
}

class FnRestoreTest : public testing::SimDesktopTest {
 protected:
  // Writes the three bookkeeping keys directly. With no original, the value key still gets 0 and
  // hadOriginalKey is false.
  void record(bool active, std::optional<std::int64_t> original) {
    desktop.defaults.set(FnUsageSuppression::activeKey, active);
    desktop.defaults.set(FnUsageSuppression::hadOriginalKey, original.has_value());
    desktop.defaults.set(FnUsageSuppression::originalValueKey, original.value_or(0));
  }
  // nullopt leaves the preference with no value at all.
  void setPreference(std::optional<platform::Value> v) {
    desktop.systemPreferences.setAppValue("AppleFnUsageType", std::move(v), "com.apple.HIToolbox");
  }
  std::optional<platform::Value> preference() {
    return desktop.systemPreferences.copyAppValue("AppleFnUsageType", "com.apple.HIToolbox");
  }
  bool bookkeepingGone() {
    return !desktop.defaults.storedObject(FnUsageSuppression::activeKey) &&
           !desktop.defaults.storedObject(FnUsageSuppression::hadOriginalKey) &&
           !desktop.defaults.storedObject(FnUsageSuppression::originalValueKey);
  }
};

// The preference still holds integer 0, so the restore acts. It writes the original 2, applies it
// once, synchronizes once and deletes the bookkeeping.
TEST_F(FnRestoreTest, RestoresTheRecordedValueWhileSuppressed) {
  record(true, 2);
  setPreference(platform::Value(0));
  FnUsageSuppression::repairInterruptedRestoreIfNeeded();
  EXPECT_EQ(preference(), platform::Value(2));
  EXPECT_EQ(desktop.systemPreferences.appliedFnUsage, (std::vector<std::int32_t>{2}));
  EXPECT_EQ(desktop.systemPreferences.synchronized.size(), 1u);
  EXPECT_TRUE(bookkeepingGone());
}

// With no recorded original, the preference is removed rather than written, and 0 is the value
// applied.
TEST_F(FnRestoreTest, RemovesThePreferenceWithoutAnOriginal) {
  record(true, std::nullopt);
  setPreference(platform::Value(0));
  FnUsageSuppression::restoreIfOwned();
  EXPECT_FALSE(preference());
  EXPECT_EQ(desktop.systemPreferences.appliedFnUsage, (std::vector<std::int32_t>{0}));
  EXPECT_TRUE(bookkeepingGone());
}

TEST_F(FnRestoreTest, LeavesAUserChoiceAlone) {
  // Any current value other than integer 0, including no value or the string "0", is left alone
  // and nothing is applied. The bookkeeping is still deleted.
  for (auto current : {std::optional<platform::Value>(1), std::optional<platform::Value>(),
                       std::optional<platform::Value>("0")}) {
    record(true, 2);
    setPreference(current);
    FnUsageSuppression::restoreIfOwned();
    EXPECT_EQ(preference(), current);
    EXPECT_TRUE(desktop.systemPreferences.appliedFnUsage.empty());
    EXPECT_TRUE(bookkeepingGone());
  }
}

// With active false, the restore touches neither the preference nor the bookkeeping.
TEST_F(FnRestoreTest, InactiveBookkeepingIsNotTouched) {
  record(false, 2);
  setPreference(platform::Value(0));
  FnUsageSuppression::restoreIfOwned();
  EXPECT_EQ(preference(), platform::Value(0));
  EXPECT_TRUE(desktop.defaults.storedObject(FnUsageSuppression::hadOriginalKey));
}

// 2 to the 40th does not fit in 32 bits. It is written to the preference but not applied, since
// applied values are int32, and the bookkeeping is still removed.
TEST_F(FnRestoreTest, OriginalBeyondThirtyTwoBitsIsWrittenButNotApplied) {
  record(true, std::int64_t{1} << 40);
  setPreference(platform::Value(0));
  FnUsageSuppression::restoreIfOwned();
  EXPECT_EQ(preference(), platform::Value(std::int64_t{1} << 40));
  EXPECT_TRUE(desktop.systemPreferences.appliedFnUsage.empty());
  EXPECT_TRUE(bookkeepingGone());
}

}  // namespace
}  // namespace orlune::app
