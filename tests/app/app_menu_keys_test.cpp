/*
 * Checks that a menu command fires only for its key with exactly its modifiers, and only in the
 * program's ordinary windows. The fixture builds two commands whose actions count their calls in
 * fields. The first test feeds a table of key codes and flags straight to commandForKey. The
 * second installs AppMenuKeys as an application-wide event filter and sends synthetic key clicks
 * to a normal window and to a tool panel.
 */
#include "app/ui/app_menu_keys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "input/key_codes.h"
#include "support/sim_fixture.h"

namespace orlune::app {
namespace {

namespace mod = input::modifier;

class AppMenuKeysTest : public testing::SimDesktopTest {
 protected:
  // The lambdas capture this, so a list from commands() bumps this fixture's counters and must not
  // outlive it.
  std::vector<MenuCommand> commands() {
    return {{"Settings", ",", mod::command, [this] { ++settings; }},
            {"Snippets", "s", mod::command | mod::shift, [this] { ++snippets; }}};
  }
  int settings = 0, snippets = 0;
};

TEST_F(AppMenuKeysTest, AKeyPressIsTheCommandWithExactlyItsModifiers) {
  const auto list = commands();
  struct Case {
    std::int64_t keyCode;
    input::ModifierFlags flags;
    const char* command;  // null: none
  };
  // Caps lock is ignored in the match (row 2), but a missing shift (row 4), control in place of
  // command (row 5) or an extra option (row 6) each match nothing.
  const Case cases[] = {
      {input::keycode::comma, mod::command, "Settings"},
      {input::keycode::comma, mod::command | mod::capsLock, "Settings"},
      {input::keycode::s, mod::command | mod::shift, "Snippets"},
      {input::keycode::s, mod::command, nullptr},
      {input::keycode::comma, mod::control, nullptr},
      {input::keycode::comma, mod::command | mod::option, nullptr},
      {input::keycode::a, mod::command, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.keyCode) + "/" + std::to_string(c.flags));
    const MenuCommand* found = commandForKey(list, c.keyCode, c.flags);
    if (!c.command) {
      EXPECT_EQ(found, nullptr);
    } else {
      // ASSERT ends the test before a null found would be dereferenced.
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->title, c.command);
    }
  }
}

// In a window of the program Super is Command; a panel or a dialog keeps its keys.
TEST_F(AppMenuKeysTest, TheChordsWorkInTheProgramsOwnWindowsOnly) {
  AppMenuKeys keys(commands());
  qApp->installEventFilter(&keys);
  QLineEdit window;
  window.show();
  QTest::keyClick(&window, Qt::Key_Comma, Qt::MetaModifier);
  QTest::keyClick(&window, Qt::Key_S, Qt::MetaModifier | Qt::ShiftModifier);
  // Control with Shift is not taken as the chord, so snippets stays at 1.
  QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(settings, 1);
  EXPECT_EQ(snippets, 1);
  QTest::keyClick(&window, Qt::Key_A);
  // An unmatched key passes through the filter and is typed into the field.
  EXPECT_EQ(window.text(), "a") << "other keys reach the field";

  QLineEdit panel(nullptr);
  // A Qt::Tool window counts as a panel, so the same chord leaves settings at 1.
  panel.setWindowFlags(Qt::Tool);
  panel.show();
  QTest::keyClick(&panel, Qt::Key_Comma, Qt::MetaModifier);
  EXPECT_EQ(settings, 1);
  qApp->removeEventFilter(&keys);
}

}  // namespace
}  // namespace orlune::app
