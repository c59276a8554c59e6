/*
 * Drives a ShortcutRecorder through simulated clicks on its main button and key events sent to a
 * sibling line edit. Each test checks the button text and tooltip, the isRecording and
 * isMonitoring flags, and the hot keys the recorder reports. The fixture collects every reported
 * hot key in written, so an empty written means nothing was committed. Recording starts and stops
 * by clicking the main button. Key events go to the field rather than the recorder, so a recording
 * recorder has to catch keys aimed at another widget and leave them alone when idle. A last plain
 * test checks the Qt key and modifier translation in both directions.
 */
#include "input/ui/shortcut_recorder.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <vector>

#include "input/ui/qt_key_codes.h"
#include "support/sim_fixture.h"

namespace orlune::input::ui {
namespace {

namespace mod = modifier;
using Hot = LauncherHotKey;

class ShortcutRecorderTest : public testing::SimDesktopTest {
 protected:
  // Builds the recorder around a starting hot key: clearable decides whether Delete and the clear
  // button may empty it, and bare whether a lone modifier tap can be recorded. Call it once per
  // test, before any click, since it creates the layout and installs the callback. Focus ends on
  // the field so the idle case can show typed text arriving there.
  void make(Hot hotKey, bool clearable, bool bare = false) {
    recorder = new ShortcutRecorder(hotKey, clearable, bare, &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(recorder);
    layout->addWidget(field);
    // Every committed change is appended, so the tests can count writes as well as read them.
    recorder->onHotKeyChanged = [this](const Hot& h) { written.push_back(h); };
    window.show();
    field->setFocus();
  }
  void click() { QTest::mouseClick(recorder->mainButton(), Qt::LeftButton); }
  QString label() const { return recorder->mainButton()->text(); }

  // Parent of the recorder and the field, which are Qt children and are deleted with it; no test
  // deletes them itself.
  QWidget window;
  // Declared after window so that window is already constructed when the field takes it as parent.
  QLineEdit* field = new QLineEdit(&window);
  ShortcutRecorder* recorder = nullptr;
  std::vector<Hot> written;
};

TEST_F(ShortcutRecorderTest, RecordsAModifiedKeyAndStops) {
  make(Hot{keycode::space, mod::option}, false);
  EXPECT_EQ(label(), "⌥Space");
  EXPECT_EQ(recorder->mainButton()->toolTip(), "Click to change");
  click();
  EXPECT_TRUE(recorder->isRecording());
  EXPECT_TRUE(recorder->isMonitoring());
  EXPECT_EQ(label(), "Press a shortcut…");
  EXPECT_EQ(recorder->mainButton()->toolTip(), "Press a key with ⌘/⌥/⌃/⇧, or Esc to cancel");

  // A plain letter is swallowed: not typed into the field, recording goes on.
  QTest::keyClick(field, Qt::Key_A);
  EXPECT_TRUE(field->text().isEmpty());
  EXPECT_TRUE(recorder->isRecording());
  EXPECT_TRUE(written.empty());

  // A desktop-wide shortcut: Super is Command, as the desktop's hot keys read it.
  QTest::keyClick(field, Qt::Key_K, Qt::MetaModifier | Qt::ShiftModifier);
  // One write: the chord both commits and ends the recording in the same key event.
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0], (Hot{40, mod::command | mod::shift}));
  EXPECT_FALSE(recorder->isRecording());
  EXPECT_FALSE(recorder->isMonitoring());
  EXPECT_EQ(label(), "⇧⌘K");

  // Idle again: keys reach the field.
  QTest::keyClick(field, Qt::Key_B);
  EXPECT_EQ(field->text(), "b");
}

TEST_F(ShortcutRecorderTest, EscapeCancelsAndModifiedEscapeRecords) {
  make(Hot{keycode::space, mod::option}, true);
  click();
  // Plain Escape cancels with no write, and the label goes back to the hot key held before.
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_FALSE(recorder->isRecording());
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(label(), "⌥Space");

  click();
  // With a modifier held, Escape is an ordinary key and is recorded like any other chord.
  QTest::keyClick(field, Qt::Key_Escape, Qt::ControlModifier);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0], (Hot{keycode::escape, mod::control}));
}

TEST_F(ShortcutRecorderTest, SecondClickEndsRecordingWithoutChange) {
  make(Hot{keycode::space, mod::option}, false);
  click();
  // The second click toggles recording off and leaves the hot key as it was.
  click();
  EXPECT_FALSE(recorder->isRecording());
  EXPECT_FALSE(recorder->isMonitoring());
  EXPECT_TRUE(written.empty());
}

TEST_F(ShortcutRecorderTest, ClearButtonAndDeleteClearOnlyWhenClearable) {
  make(Hot{keycode::k, mod::command}, true);
  ASSERT_TRUE(recorder->clearButton()->isVisible());
  EXPECT_EQ(recorder->clearButton()->toolTip(), "Clear shortcut");
  // Clearing writes an empty Hot{}; the button then hides because there is nothing left to clear.
  QTest::mouseClick(recorder->clearButton(), Qt::LeftButton);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0], Hot{});
  EXPECT_EQ(label(), "Not set");
  EXPECT_FALSE(recorder->clearButton()->isVisible());

  // setHotKey gives a chord back without a write: written stays at one until the Backspace below
  // makes it two.
  recorder->setHotKey(Hot{keycode::k, mod::command});
  click();
  EXPECT_FALSE(recorder->clearButton()->isVisible());  // hidden while recording
  QTest::keyClick(field, Qt::Key_Backspace);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[1], Hot{});
}

TEST_F(ShortcutRecorderTest, NotClearableIgnoresDeleteAndHasNoClearButton) {
  make(Hot{keycode::space, mod::option}, false);
  EXPECT_FALSE(recorder->clearButton()->isVisible());
  click();
  // Without clearable, Backspace is swallowed like a plain letter and recording goes on.
  QTest::keyClick(field, Qt::Key_Backspace);
  EXPECT_TRUE(recorder->isRecording());
  EXPECT_TRUE(written.empty());
}

TEST_F(ShortcutRecorderTest, BareModifierTapRecordsTheKey) {
  make(Hot{keycode::space, mod::option}, false, true);
  click();
  // The right-hand Super key of the keyboard is Right Command for the desktop.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Super_R, Qt::MetaModifier, 134, 0xffec, 0);
  // The release carries no modifier, so the recorder sees the modifier let go with no other key in
  // between; in bare mode that tap is recorded with empty flags.
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Super_R, Qt::NoModifier, 134, 0xffec, 0);
  QApplication::sendEvent(field, &press);
  QApplication::sendEvent(field, &release);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0], (Hot{keycode::rightCommand, 0}));
  EXPECT_EQ(label(), "Right ⌘");
}

TEST_F(ShortcutRecorderTest, ModifiersWithoutBareModifiersWaitForAKey) {
  make(Hot{keycode::space, mod::option}, false, false);
  click();
  // A modifier pressed and let go alone is not a chord unless bare modifiers were allowed.
  QTest::keyPress(field, Qt::Key_Alt);
  QTest::keyRelease(field, Qt::Key_Alt);
  EXPECT_TRUE(recorder->isRecording());
  EXPECT_TRUE(written.empty());
}

TEST_F(ShortcutRecorderTest, LeavingTheScreenStopsRecording) {
  make(Hot{keycode::space, mod::option}, false);
  click();
  // Hiding the window ends both recording and the key monitoring, with no write.
  window.hide();
  EXPECT_FALSE(recorder->isRecording());
  EXPECT_FALSE(recorder->isMonitoring());
}

// The label says what is true now: it follows another program letting go of a chord or
// taking it while the window is open, and never names the program's own chords.
TEST_F(ShortcutRecorderTest, TheHeldLabelFollowsWhoHoldsTheChord) {
  const Hot chord{keycode::space, mod::control | mod::shift};
  desktop.hotKeys.setHeldElsewhere(keycode::space, 0x1200, true);
  make(chord, true);
  EXPECT_TRUE(recorder->heldElsewhereLabel()->isVisibleTo(&window));
  desktop.hotKeys.setHeldElsewhere(keycode::space, 0x1200, false);
  // The change reaches the label only after the queued dispatch work runs.
  desktop.dispatch.runUntilIdle();
  EXPECT_FALSE(recorder->heldElsewhereLabel()->isVisibleTo(&window)) << "let go while open";
  desktop.hotKeys.setHeldElsewhere(keycode::space, 0x1200, true);
  desktop.dispatch.runUntilIdle();
  EXPECT_TRUE(recorder->heldElsewhereLabel()->isVisibleTo(&window));

  // Super+Tab, which the switcher holds: the desktop says it is taken, by this program.
  const platform::EventTaps::Chord switcher[] = {{keycode::tab, mod::command}};
  // Reserving the chord marks it as the program's own, so the held-elsewhere report for it must
  // not show.
  desktop.events.reserveChords(switcher);
  desktop.hotKeys.setHeldElsewhere(keycode::tab, 0x100, true);
  recorder->setHotKey(Hot{keycode::tab, mod::command});
  // Hidden even though the desktop reports the chord as held, because this program reserved it.
  EXPECT_FALSE(recorder->heldElsewhereLabel()->isVisibleTo(&window));
  click();
  // The program's own reserved chord can still be recorded.
  QTest::keyClick(field, Qt::Key_Tab, Qt::MetaModifier);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0], (Hot{keycode::tab, mod::command}));
  EXPECT_FALSE(recorder->heldElsewhereLabel()->isVisibleTo(&window));
}

TEST(QtKeyCodes, KeysAndModifiersMapBothWays) {
  // Each code goes to a Qt key and back through translateKeyEvent and must come back unchanged.
  for (std::int64_t code : {0, 1, 12, 18, 29, 36, 40, 43, 48, 49, 51, 53, 76, 117, 122, 123,
                            126}) {
    SCOPED_TRACE(code);
    QKeyEvent event(QEvent::KeyPress, qtKeyForKeyCode(code), Qt::NoModifier);
    auto back = translateKeyEvent(event);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->keyCode, code);
  }
  // A shifted symbol translates to a key code with the shift flag kept in flags.
  QKeyEvent exclam(QEvent::KeyPress, Qt::Key_Exclam, Qt::ShiftModifier);
  EXPECT_EQ(translateKeyEvent(exclam)->keyCode, 18);
  EXPECT_EQ(translateKeyEvent(exclam)->flags, mod::shift);
  const ModifierFlags all = mod::command | mod::option | mod::control | mod::shift;
  EXPECT_EQ(modifierFlagsFromQt(qtModifiersFromFlags(all)), all);
  // A code with no Qt key maps to Key_unknown rather than to some other key.
  EXPECT_EQ(qtKeyForKeyCode(10), Qt::Key_unknown);
}

}  // namespace
}  // namespace orlune::input::ui
