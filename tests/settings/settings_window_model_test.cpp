/*
 * Tests the settings model functions that the settings window uses, on the simulated desktop of
 * SimDesktopTest with the command-tab defaults registered. They check the fixed tab order with its
 * labels and symbols, how the installed platform services decide which controls are offered and
 * editable, and that each setter writes its defaults key. The services test swaps the global
 * services case by case and puts the full set back at the end, so later tests see every service
 * again.
 */
#include "settings/settings_window_model.h"

#include <gtest/gtest.h>

#include "platform/defaults.h"
#include "platform/services.h"
#include "support/sim_fixture.h"

namespace orlune::settings {
namespace {

class SettingsWindowModelTest : public testing::SimDesktopTest {
 protected:
  // Registering in the constructor means each test starts from the registered values rather than
  // from unset keys.
  SettingsWindowModelTest() { registerCmdTabDefaults(); }
};

TEST_F(SettingsWindowModelTest, TabsInOrderWithLabelsAndSymbols) {
  const char* labels[] = {"General", "Switcher", "Launcher", "Window", "Snippets"};
  const char* symbols[] = {"gearshape", "rectangle.stack", "magnifyingglass", "macwindow", "text.quote"};
  // Each expected array is indexed by the tab's position, so the order of allSettingsTabs has to
  // match the order of labels and symbols.
  for (std::size_t i = 0; i < allSettingsTabs.size(); ++i) {
    EXPECT_EQ(tabLabel(allSettingsTabs[i]), labels[i]);
    EXPECT_EQ(tabSymbol(allSettingsTabs[i]), symbols[i]);
  }
  // Lookup by name takes the lower-case "window", not the label "Window"; an unknown name gives
  // nullopt instead of a tab.
  EXPECT_EQ(tabNamed("window"), SettingsTab::window);
  EXPECT_EQ(tabNamed("Nope"), std::nullopt);
}

// Each control depends on the services it needs: without them it is not offered, and
// the switches that depend on it are not editable either.
TEST_F(SettingsWindowModelTest, AbilitiesFollowTheDesktopsServices) {
  struct Case {
    bool taps, hotKeys, poster;
    bool switcher, shortcuts, expansion;
  } cases[] = {
      {true, true, true, true, true, true},     // X11 with every extension
      {false, false, false, false, false, false},  // Wayland, or no X server
      {false, true, true, false, true, false},   // hot keys without watching the keyboard
      {true, false, false, true, true, false},   // watching without posting
  };
  // Each case starts from this full copy, so a service removed in one case does not carry over
  // into the next.
  const platform::Services full = platform::services();
  for (const Case& c : cases) {
    platform::Services s = full;
    if (!c.taps) s.eventTaps = nullptr;
    if (!c.hotKeys) s.hotKeys = nullptr;
    if (!c.poster) s.eventPoster = nullptr;
    platform::install(s);
    const DesktopAbilities abilities = desktopAbilities();
    // Streaming the three flags names the failing case in the output.
    EXPECT_EQ(abilities.switcher, c.switcher) << c.taps << c.hotKeys << c.poster;
    EXPECT_EQ(abilities.shortcuts, c.shortcuts) << c.taps << c.hotKeys << c.poster;
    EXPECT_EQ(abilities.expansion, c.expansion) << c.taps << c.hotKeys << c.poster;
    // Scroll navigation is editable exactly when the switcher is offered, and the trigger picker
    // exactly when expansion is; in the last case taps alone give the switcher but not expansion,
    // so the picker is locked.
    EXPECT_EQ(scrollNavigationEditable(), c.switcher);
    EXPECT_EQ(triggerPickerEditable(), c.expansion);
  }
  // Reinstalls every service so the tests after this one are not run on a stripped desktop.
  platform::install(full);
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
  // An empty hot key clears the shortcut: the key is removed from the dictionary, not stored as an
  // empty value.
  setWindowCommandShortcut(command, {});
  EXPECT_EQ(command.shortcut(), input::LauncherHotKey{});
  EXPECT_FALSE(desktop.defaults.dictionary("windowCommandShortcuts")->contains("leftHalf"));
}

}  // namespace
}  // namespace orlune::settings
