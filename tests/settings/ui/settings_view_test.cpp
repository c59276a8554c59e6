/*
 * Drives the Qt settings window through simulated clicks and key presses on the simulated desktop.
 * The fixture registers the defaults and builds and shows a fresh SettingsView; find() looks a
 * control up by object name inside one tab's pane, and selectTab() clicks that tab in the tab bar.
 * Writes to the defaults store reach the widgets only once desktop.dispatch.runUntilIdle() runs
 * the queue, so tests pump it before checking a widget that follows the store. Other tests cover
 * controls locked when desktop services are missing, dimmed palettes, keyboard reach, reloading
 * after an import and button padding.
 */
#include "settings/ui/settings_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <set>

#include "app/defaults.h"
#include "input/ui/shortcut_recorder.h"
#include "platform/defaults.h"
#include "platform/services.h"
#include "settings/ui/toggle_switch.h"
#include "settings/ui/window_command_row.h"
#include "support/sim_fixture.h"
#include "support/thin_scroll_bars.h"

namespace orlune::settings::ui {
namespace {

class SettingsViewTest : public testing::SimDesktopTest {
 protected:
  SettingsViewTest() {
    registerCmdTabDefaults();
    view = std::make_unique<SettingsView>();
    view->show();
  }
  template <class W>
  W* find(SettingsTab tab, const char* name) {
    // Several widgets in a pane can share an object name; the first one of type W is returned, or
    // nullptr when none matches.
    for (auto* w : view->pane(tab)->findChildren<QWidget*>(QString::fromUtf8(name)))
      if (auto* found = dynamic_cast<W*>(w)) return found;
    return nullptr;
  }
  void selectTab(SettingsTab tab) {
    auto* bar = view->tabs()->tabBar();
    // Clicking the centre of the tab's rectangle goes through QTabBar as a person would, so the
    // view's tab-change handling runs; the cast takes the enum value as the tab's index.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(static_cast<int>(tab)).center());
  }
  std::unique_ptr<SettingsView> view;
};

TEST_F(SettingsViewTest, FixedSizeFiveTabsAndTabChangesAreHeard) {
  EXPECT_EQ(view->size(), QSize(540, 420));
  ASSERT_EQ(view->tabs()->count(), 5);
  EXPECT_EQ(view->tabs()->tabText(3), "Window");
  int changes = 0;
  // The handler is set after construction, so only the click below is counted and it must fire
  // exactly once.
  view->onTabChanged = [&] { ++changes; };
  selectTab(SettingsTab::snippets);
  EXPECT_EQ(view->selectedTab(), SettingsTab::snippets);
  EXPECT_EQ(changes, 1);
}

TEST_F(SettingsViewTest, SwitchesWriteAndFollowTheStore) {
  selectTab(SettingsTab::switcher);
  auto* enabled = find<ToggleSwitch>(SettingsTab::switcher, text::switcherTitle);
  auto* scroll = find<ToggleSwitch>(SettingsTab::switcher, text::scrollTitle);
  ASSERT_TRUE(enabled && scroll);
  EXPECT_TRUE(enabled->isChecked());
  // The click writes switcherEnabled at once, checked without pumping, but the dependent scroll
  // switch is only disabled after the queue runs.
  QTest::mouseClick(enabled, Qt::LeftButton);
  EXPECT_FALSE(switcherEnabled());
  desktop.dispatch.runUntilIdle();
  EXPECT_FALSE(scroll->isEnabled());
  // Another component's write shows at once.
  desktop.defaults.set("switcherEnabled", true);
  desktop.dispatch.runUntilIdle();
  EXPECT_TRUE(enabled->isChecked());
  EXPECT_TRUE(scroll->isEnabled());
}

// On a desktop that lets no program watch or take keys, the controls that need it are
// off, cannot be turned on, and say why, whatever the settings hold.
TEST_F(SettingsViewTest, ControlsTheDesktopCannotServeShowAsUnavailable) {
  // All three services are removed and a new view is built afterwards, so the view is constructed
  // under the reduced desktop.
  platform::Services s = platform::services();
  s.eventTaps = nullptr;
  s.hotKeys = nullptr;
  s.eventPoster = nullptr;
  platform::install(s);
  view = std::make_unique<SettingsView>();
  view->show();
  auto* enabled = find<ToggleSwitch>(SettingsTab::switcher, text::switcherTitle);
  auto* scroll = find<ToggleSwitch>(SettingsTab::switcher, text::scrollTitle);
  auto* expand = find<ToggleSwitch>(SettingsTab::snippets, text::expansionTitle);
  auto* recorder = find<input::ui::ShortcutRecorder>(SettingsTab::launcher, text::activationShortcut);
  ASSERT_TRUE(enabled && scroll && expand && recorder);
  // The stored setting stays on; only the shown switch is off and locked, as the checks below
  // show.
  EXPECT_TRUE(switcherEnabled());
  for (auto* control : std::initializer_list<QWidget*>{enabled, scroll, expand, recorder})
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  EXPECT_FALSE(enabled->isChecked());
  EXPECT_FALSE(expand->isChecked());
  // The general tab is left out; each of the other four panes must carry a label with the
  // unavailable caption.
  for (auto tab : {SettingsTab::switcher, SettingsTab::launcher, SettingsTab::window,
                   SettingsTab::snippets}) {
    bool said = false;
    for (auto* label : view->pane(tab)->findChildren<QLabel*>())
      said = said || label->text() == QString::fromUtf8(unavailableCaption);
    EXPECT_TRUE(said) << static_cast<int>(tab);
  }
  // Rows are counted so the loop cannot pass with no window command rows at all.
  int rows = 0;
  for (auto* widget : view->pane(SettingsTab::window)->findChildren<QWidget*>()) {
    if (auto* row = dynamic_cast<WindowCommandRow*>(widget)) {
      ++rows;
      EXPECT_FALSE(row->recorder()->isEnabled());
      EXPECT_FALSE(row->enabledSwitch()->isEnabled());
    }
  }
  EXPECT_GT(rows, 0);
}

TEST_F(SettingsViewTest, TriggerPickerStoresRawValueAndDimsWithExpansionOff) {
  selectTab(SettingsTab::snippets);
  auto* picker = find<QComboBox>(SettingsTab::snippets, text::triggerPickerTitle);
  ASSERT_TRUE(picker);
  // The picker holds five entries, the second showing the semicolon with its name.
  ASSERT_EQ(picker->count(), 5);
  EXPECT_EQ(picker->itemText(1), "; (semicolon)");
  picker->setFocus();
  // Up from the default selection is expected to store the raw value "off", so the store receives
  // the value key, not the item's text.
  QTest::keyClick(picker, Qt::Key_Up);
  EXPECT_EQ(desktop.defaults.string("snippetExpansionTrigger"), "off");
  // Clicking the expansion switch turns expansion off; the picker is disabled only after the queue
  // runs.
  QTest::mouseClick(find<ToggleSwitch>(SettingsTab::snippets, text::expansionTitle), Qt::LeftButton);
  desktop.dispatch.runUntilIdle();
  EXPECT_FALSE(picker->isEnabled());
}

TEST_F(SettingsViewTest, TheTriggerRowDimsWhileExpansionIsOff) {
  selectTab(SettingsTab::snippets);
  auto* picker = find<QComboBox>(SettingsTab::snippets, text::triggerPickerTitle);
  ASSERT_TRUE(picker);
  QLabel* title = nullptr;
  for (auto* label : picker->parentWidget()->findChildren<QLabel*>())
    if (label->text() == text::triggerPickerTitle) title = label;
  ASSERT_TRUE(title);
  // The sequence off, on, off checks that dimming is both applied and removed again.
  for (bool on : {false, true, false}) {
    SCOPED_TRACE(on);
    desktop.defaults.set("snippetExpansionEnabled", on);
    desktop.dispatch.runUntilIdle();
    EXPECT_EQ(picker->isEnabled(), on);
    EXPECT_EQ(title->isEnabled(), on);
    // The disabled colour roles are faded to alpha 0.45 while expansion is off and left at full
    // alpha while it is on, within 0.01.
    const double alpha = on ? 1.0 : 0.45;
    EXPECT_NEAR(picker->palette().color(QPalette::Disabled, QPalette::ButtonText).alphaF(), alpha, 0.01);
    EXPECT_NEAR(picker->palette().color(QPalette::Disabled, QPalette::Text).alphaF(), alpha, 0.01);
    EXPECT_NEAR(title->palette().color(QPalette::Disabled, QPalette::WindowText).alphaF(), alpha, 0.01);
  }
}

TEST_F(SettingsViewTest, TheApprovalNoticeShowsWhileLoginIsOnAndAwaitsApproval) {
  QWidget* notice = nullptr;
  for (auto* label : view->pane(SettingsTab::general)->findChildren<QLabel*>())
    if (label->text() == text::approvalNotice) notice = label->parentWidget();
  ASSERT_TRUE(notice);
  using Status = platform::LoginItemStatus;
  struct Case {
    bool login;
    Status status;
    bool shown;
  };
  // Only login on together with requiresApproval shows the notice; every other status, or login
  // off, hides it.
  for (const Case& c : {Case{true, Status::requiresApproval, true}, Case{true, Status::enabled, false},
                        Case{true, Status::notRegistered, false}, Case{true, Status::notFound, false},
                        Case{false, Status::requiresApproval, false}}) {
    SCOPED_TRACE(::testing::Message() << c.login << " " << static_cast<int>(c.status));
    desktop.loginItem.state = c.status;
    desktop.defaults.set("launchAtLoginEnabled", c.login);
    desktop.dispatch.runUntilIdle();
    EXPECT_EQ(!notice->isHidden(), c.shown);
  }
  // Turning the switch on by hand registers the item, which here awaits approval.
  desktop.loginItem.state = Status::notRegistered;
  desktop.loginItem.approvalNeeded = true;
  auto* login = find<ToggleSwitch>(SettingsTab::general, text::loginTitle);
  ASSERT_TRUE(login);
  ASSERT_FALSE(login->isChecked());
  QTest::mouseClick(login, Qt::LeftButton);
  EXPECT_TRUE(launchAtLoginEnabled());
  EXPECT_FALSE(notice->isHidden());
}

TEST_F(SettingsViewTest, WindowRowsRecordClearAndDisable) {
  selectTab(SettingsTab::window);
  std::vector<WindowCommandRow*> rows;
  for (auto* w : view->pane(SettingsTab::window)->findChildren<QWidget*>())
    if (auto* row = dynamic_cast<WindowCommandRow*>(w)) rows.push_back(row);
  // One row per window command; 24 are expected.
  ASSERT_EQ(rows.size(), 24u);
  auto* row = rows[0];
  EXPECT_EQ(row->command().title(), "Left Half");
  // A click on the main button starts recording, so the key press that follows is taken as the
  // shortcut.
  QTest::mouseClick(row->recorder()->mainButton(), Qt::LeftButton);
  QTest::keyClick(row->recorder(), Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(row->command().shortcut(),
            (input::LauncherHotKey{123, input::modifier::control | input::modifier::option}));
  // The clear button empties the stored shortcut, and the row's switch then disables the command.
  QTest::mouseClick(row->recorder()->clearButton(), Qt::LeftButton);
  EXPECT_EQ(row->command().shortcut(), input::LauncherHotKey{});
  QTest::mouseClick(row->enabledSwitch(), Qt::LeftButton);
  EXPECT_FALSE(row->command().isEnabled());
}

// Tab goes round every control of each pane by keyboard alone: the switches, the
// shortcut recorders and the clear buttons beside recorded shortcuts; Space flips the
// switch it reached and starts recording on a recorder it reached.
TEST_F(SettingsViewTest, TabReachesEveryControlAndSpaceActsOnIt) {
  // A stored shortcut for the first command makes its recorder show a clear button, which the Tab
  // walk must also reach.
  windows::WindowCommand::setShortcut(input::LauncherHotKey{123, input::modifier::control},
                                      windows::WindowCommand::allCases()[0]);
  view->reloadSettingsState();
  view->activateWindow();
  // Key presses are delivered only to the active window's focus, so the test waits for activation
  // first.
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
  for (SettingsTab tab : {SettingsTab::general, SettingsTab::switcher, SettingsTab::launcher,
                          SettingsTab::window, SettingsTab::snippets}) {
    SCOPED_TRACE(static_cast<int>(tab));
    selectTab(tab);
    view->tabs()->tabBar()->setFocus(Qt::TabFocusReason);
    std::set<QWidget*> reached;
    // Tabs until focus lands on a widget already reached, which means the chain has closed; the
    // cap of 200 presses stops a chain that never repeats.
    for (int i = 0; i < 200 && reached.insert(QApplication::focusWidget()).second; ++i)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    std::vector<QWidget*> wanted;
    // Neither control declares itself to Qt's type system: found by their C++ type.
    for (auto* w : view->pane(tab)->findChildren<QWidget*>()) {
      if (auto* toggle = dynamic_cast<ToggleSwitch*>(w)) {
        // Only switches visible in the window and enabled are expected to take focus; hidden or
        // locked ones are skipped.
        if (toggle->isVisibleTo(view.get()) && toggle->isEnabled()) wanted.push_back(toggle);
      } else if (auto* recorder = dynamic_cast<input::ui::ShortcutRecorder*>(w)) {
        wanted.push_back(recorder->mainButton());
        // The clear button is expected only while it shows, that is when a shortcut is recorded.
        if (recorder->clearButton()->isVisibleTo(view.get())) wanted.push_back(recorder->clearButton());
      }
    }
    EXPECT_FALSE(wanted.empty());
    for (QWidget* control : wanted)
      EXPECT_TRUE(reached.contains(control)) << control->metaObject()->className() << " "
                                             << control->objectName().toStdString();
  }

  selectTab(SettingsTab::switcher);
  auto* enabled = find<ToggleSwitch>(SettingsTab::switcher, text::switcherTitle);
  ASSERT_TRUE(enabled);
  view->tabs()->tabBar()->setFocus(Qt::TabFocusReason);
  // At most ten presses from the tab bar to reach the first switch.
  for (int i = 0; i < 10 && QApplication::focusWidget() != enabled; ++i)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), enabled);
  // Space on the focused switch flips it and writes the setting straight away.
  QTest::keyClick(enabled, Qt::Key_Space);
  EXPECT_FALSE(switcherEnabled());
  EXPECT_FALSE(enabled->isChecked());

  selectTab(SettingsTab::launcher);
  auto* recorder = find<input::ui::ShortcutRecorder>(SettingsTab::launcher, text::activationShortcut);
  ASSERT_TRUE(recorder);
  view->tabs()->tabBar()->setFocus(Qt::TabFocusReason);
  for (int i = 0; i < 10 && QApplication::focusWidget() != recorder->mainButton(); ++i)
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), recorder->mainButton());
  // Space on the main button starts recording, and Escape then ends it without storing a key.
  QTest::keyClick(recorder->mainButton(), Qt::Key_Space);
  EXPECT_TRUE(recorder->isRecording());
  QTest::keyClick(recorder->mainButton(), Qt::Key_Escape);
  EXPECT_FALSE(recorder->isRecording());
}

TEST_F(SettingsViewTest, LauncherShortcutSavedAndReloadShowsStoredValues) {
  selectTab(SettingsTab::launcher);
  auto* recorder = find<input::ui::ShortcutRecorder>(SettingsTab::launcher, text::activationShortcut);
  ASSERT_TRUE(recorder);
  QTest::mouseClick(recorder->mainButton(), Qt::LeftButton);
  // Meta with K is expected to be stored with the command modifier, as the launcher's current hot
  // key.
  QTest::keyClick(recorder, Qt::Key_K, Qt::MetaModifier);
  EXPECT_EQ(input::LauncherHotKey::current(), (input::LauncherHotKey{40, input::modifier::command}));

  // As an import writes the store, then reloads the window.
  input::LauncherHotKey{49, input::modifier::option}.save();
  windows::WindowCommand::setShortcut(input::LauncherHotKey{124, input::modifier::command},
                                      windows::WindowCommand::allCases()[1]);
  // The reload keeps the launcher tab selected and shows the values written to the store just
  // above.
  view->reloadSettingsState();
  EXPECT_EQ(view->selectedTab(), SettingsTab::launcher);
  // The recorder is looked up again after the reload rather than using the pointer found before
  // it.
  recorder = find<input::ui::ShortcutRecorder>(SettingsTab::launcher, text::activationShortcut);
  EXPECT_EQ(recorder->mainButton()->text(), "⌥Space");
  // Window command recorders are named by the command's title; the second command is expected to
  // be "Right Half".
  auto* right = find<input::ui::ShortcutRecorder>(SettingsTab::window, "Right Half");
  EXPECT_EQ(right->mainButton()->text(), "⌘→");
}

TEST_F(SettingsViewTest, TheWindowTabScrollsWithTheThinScrollBar) {
  selectTab(SettingsTab::window);
  // The window pane is itself a scroll area.
  auto* scroll = qobject_cast<QScrollArea*>(view->pane(SettingsTab::window));
  ASSERT_TRUE(scroll);
  // A positive maximum shows the 24 rows overflow the pane, so the scroll bar being checked is in
  // use.
  ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "24 rows do not fit";
  testing::expectThinScrollBar(scroll->verticalScrollBar());
}

TEST_F(SettingsViewTest, EveryButtonKeepsRoomBesideItsTitle) {
  struct Case {
    SettingsTab tab;
    const char* title;
  } cases[] = {{SettingsTab::general, "Export…"},
               {SettingsTab::general, "Import…"},
               {SettingsTab::snippets, text::openSnippetsButton}};
  for (const auto& c : cases) {
    selectTab(c.tab);
    QPushButton* button = nullptr;
    for (auto* b : view->pane(c.tab)->findChildren<QPushButton*>())
      if (b->text() == QString::fromUtf8(c.title)) button = b;
    ASSERT_TRUE(button) << c.title;
    // Title width is measured with the button's own font; for a title of 60 pixels and a padding
    // of 12, the button must be at least 84 pixels wide.
    const int title = QFontMetrics(button->font()).horizontalAdvance(button->text());
    EXPECT_GE(button->width() - title, 2 * buttonSidePadding) << c.title;
  }
}

}  // namespace
}  // namespace orlune::settings::ui
