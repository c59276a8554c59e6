#include "settings/settings_window_model.h"

#include <gtest/gtest.h>

#include "platform/defaults.h"
#include "support/sim_fixture.h"

namespace orlune::settings {
namespace {

class SettingsWindowModelTest : public testing::SimDesktopTest {
 protected:
  SettingsWindowModelTest() { registerCmdTabDefaults(); }
};

TEST_F(SettingsWindowModelTest, TabsInOrderWithLabelsAndSymbols) {
  const char* labels[] = {"General", "Switcher", "Launcher", "Window", "Snippets"};
  const char* symbols[] = {"gearshape", "rectangle.stack", "magnifyingglass", "macwindow", "text.quote"};
  for (std::size_t i = 0; i < allSettingsTabs.size(); ++i) {
    EXPECT_EQ(tabLabel(allSettingsTabs[i]), labels[i]);
    EXPECT_EQ(tabSymbol(allSettingsTabs[i]), symbols[i]);
  }
  EXPECT_EQ(tabNamed("window"), SettingsTab::window);
  EXPECT_EQ(tabNamed("Nope"), std::nullopt);
}

TEST_F(SettingsWindowModelTest, WritesGoToTheirKeys) {
  setSnippetExpansionTrigger(SnippetExpansionTrigger::off);
  EXPECT_EQ(desktop.defaults.string("snippetExpansionTrigger"), "off");
  setLaunchAtLogin(false);
  EXPECT_FALSE(launchAtLoginEnabled());
  saveLauncherHotKey({40, input::modifier::command});
  EXPECT_EQ(input::LauncherHotKey::current(), (input::LauncherHotKey{40, input::modifier::command}));
}

TEST_F(SettingsWindowModelTest, CommandShortcutStoredWhenValidRemovedWhenCleared) {
  auto command = windows::WindowCommand::allCases()[0];
  setWindowCommandShortcut(command, {123, input::modifier::control | input::modifier::option});
  EXPECT_EQ(command.shortcut(), (input::LauncherHotKey{123, input::modifier::control | input::modifier::option}));
  setWindowCommandShortcut(command, {});
  EXPECT_EQ(command.shortcut(), input::LauncherHotKey{});
  EXPECT_FALSE(desktop.defaults.dictionary("windowCommandShortcuts")->contains("leftHalf"));
}

}  // namespace
}  // namespace orlune::settings
