/*
 * Tests the settings accessors over the simulated defaults store. A fresh user reads the
 * registered defaults, and registering writes nothing. A stored value outlives a second
 * registration. Boolean keys take the store's conversion of other kinds. The snippet trigger maps
 * exact stored raw strings to its cases and falls back to semicolon for anything else. The trigger
 * type's case list is also checked for order, display forms, IDs and round trips.
 */
#include "app/defaults.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "input/launcher_hotkey.h"
#include "support/sim_fixture.h"

namespace orlune::settings {
namespace {

using Trigger = SnippetExpansionTrigger;

class SettingsTest : public testing::SimDesktopTest {
 protected:
  // Every test in this fixture starts with the defaults already registered.
  SettingsTest() { registerCmdTabDefaults(); }
};

TEST_F(SettingsTest, FreshUserReadsTheRegisteredDefaults) {
  EXPECT_TRUE(switcherEnabled());
  EXPECT_FALSE(mouseScrollNavigationEnabled());
  EXPECT_TRUE(launchAtLoginEnabled());
  EXPECT_TRUE(screenshotActionsEnabled());
  EXPECT_TRUE(snippetExpansionEnabled());
  EXPECT_EQ(snippetExpansionTrigger(), Trigger::semicolon);
  EXPECT_EQ(input::LauncherHotKey::current(), (input::LauncherHotKey{49, 0x80000}));
  // Registration is not storage: nothing is written for a fresh user.
  EXPECT_TRUE(desktop.defaults.storedSnapshot().empty());
  // Defaults keep their kinds: the key code an integer, the trigger a string.
  EXPECT_EQ(desktop.defaults.object(keys::launcherHotKeyKeyCode.key), platform::Value(49));
  EXPECT_EQ(desktop.defaults.object(keys::snippetExpansionTrigger.key), platform::Value(";"));
  EXPECT_EQ(desktop.defaults.object(keys::launchAtLoginEnabled.key), platform::Value(true));
}

TEST_F(SettingsTest, RegisteringAgainKeepsWhatTheUserStored) {
  desktop.defaults.set(keys::switcherEnabled.key, false);
  // Registering after a user write keeps the stored false over the registered true.
  registerCmdTabDefaults();
  EXPECT_FALSE(switcherEnabled());
}

TEST_F(SettingsTest, BooleanKeysReadTheStoresConversionOfOtherKinds) {
  // The string "YES" reads as true and the integer 0 reads as false.
  desktop.defaults.set(keys::mouseScrollNavigationEnabled.key, "YES");
  desktop.defaults.set(keys::snippetExpansionEnabled.key, std::int64_t{0});
  EXPECT_TRUE(mouseScrollNavigationEnabled());
  EXPECT_FALSE(snippetExpansionEnabled());
}

// Uses its own desktop with nothing registered. switcherEnabled then reads false, while the
// trigger still reads semicolon, so that fallback does not depend on registration.
TEST(SettingsUnregistered, AKeyNeitherStoredNorRegisteredReadsFalse) {
  platform::sim::SimDesktop desktop;
  desktop.install();
  EXPECT_FALSE(switcherEnabled());
  EXPECT_EQ(snippetExpansionTrigger(), Trigger::semicolon);
}

// Only exact lower-case raw values match a case. Other casings, the empty string, unknown
// characters, a leading space and a non-string array all read as semicolon.
TEST_F(SettingsTest, StoredTriggerReadings) {
  struct Case {
    platform::Value stored;
    Trigger expected;
  } cases[] = {
      {"off", Trigger::off},
      {"!", Trigger::exclamation},
      {":", Trigger::colon},
      {"/", Trigger::slash},
      {";", Trigger::semicolon},
      {"OFF", Trigger::semicolon},
      {"Off", Trigger::semicolon},
      {"", Trigger::semicolon},
      {"#", Trigger::semicolon},
      {" ;", Trigger::semicolon},
      {platform::Array{"!"}, Trigger::semicolon},
  };
  for (const auto& c : cases) {
    desktop.defaults.set(keys::snippetExpansionTrigger.key, c.stored);
    EXPECT_EQ(snippetExpansionTrigger(), c.expected)
        << ::testing::PrintToString(c.expected.rawValue());
  }
}

TEST(SnippetExpansionTrigger, CasesInPickerOrderWithTheirForms) {
  std::vector<std::string_view> raw, display, names;
  std::vector<std::optional<char32_t>> characters;
  // Each case's raw value doubles as its ID and round-trips through fromRawValue.
  for (auto t : Trigger::allCases) {
    raw.push_back(t.rawValue());
    display.push_back(t.displayCharacter());
    names.push_back(t.displayName());
    characters.push_back(t.character());
    EXPECT_EQ(t.id(), t.rawValue());
    EXPECT_EQ(Trigger::fromRawValue(t.rawValue()), t);
  }
  EXPECT_EQ(raw, (std::vector<std::string_view>{"off", ";", "!", ":", "/"}));
  // Off has an empty display character and no character at all.
  EXPECT_EQ(display, (std::vector<std::string_view>{"", ";", "!", ":", "/"}));
  EXPECT_EQ(names, (std::vector<std::string_view>{"Off", "; (semicolon)", "! (exclamation)",
                                                  ": (colon)", "/ (slash)"}));
  EXPECT_EQ(characters,
            (std::vector<std::optional<char32_t>>{std::nullopt, U';', U'!', U':', U'/'}));
  // fromRawValue is case-sensitive and rejects the empty string, returning nullopt rather than a
  // fallback.
  EXPECT_EQ(Trigger::fromRawValue("Off"), std::nullopt);
  EXPECT_EQ(Trigger::fromRawValue(""), std::nullopt);
  // The cases hash, and all five are distinct.
  std::unordered_set<Trigger> set(Trigger::allCases.begin(), Trigger::allCases.end());
  EXPECT_EQ(set.size(), 5u);
}

}  // namespace
}  // namespace orlune::settings
