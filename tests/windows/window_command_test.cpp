/*
 * Checks WindowCommand's fixed table of 24 commands and how it reads and writes two settings in
 * the simulated defaults. The first is a dictionary from command name to a [key code, modifiers]
 * array; the second is a list of disabled command names. Reading accepts several number types,
 * masks the modifiers and drops malformed entries. Matching a key press compares the key code and
 * four modifiers and takes the earliest command in table order. Writing rewrites the whole
 * dictionary from the entries that read as valid.
 */
#include "windows/window_command.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

#include "app/defaults.h"
#include "support/sim_fixture.h"

namespace orlune::windows {
namespace {

using input::LauncherHotKey;
using platform::Array;
using platform::Dictionary;
using platform::Value;
namespace mod = input::modifier;
using C = WindowCommand::Case;

constexpr auto shortcutsKey = settings::keys::windowCommandShortcuts.key;
constexpr auto disabledKey = settings::keys::windowCommandsDisabled.key;

class WindowCommandTest : public testing::SimDesktopTest {
 protected:
  void storeShortcuts(Dictionary d) { desktop.defaults.set(shortcutsKey, std::move(d)); }
  // Returns an empty dictionary when the setting is absent or is not a dictionary.
  Dictionary storedShortcuts() {
    auto v = desktop.defaults.storedObject(shortcutsKey);
    return v && v->get<Dictionary>() ? *v->get<Dictionary>() : Dictionary{};
  }
};

TEST(WindowCommandTable, OrderNamesAndIdentifiers) {
  const auto& all = WindowCommand::allCases();
  ASSERT_EQ(all.size(), 24u);
  EXPECT_EQ(all.front().rawValue(), "leftHalf");
  EXPECT_EQ(all.back().rawValue(), "restore");
  std::unordered_set<WindowCommand> seen;
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Hot-key IDs are 1-based table positions. Each raw name must map back to its own command, and
    // no command may repeat.
    EXPECT_EQ(all[i].hotKeyID(), i + 1);
    EXPECT_EQ(WindowCommand::fromRawValue(all[i].rawValue()), all[i]);
    EXPECT_TRUE(seen.insert(all[i]).second);
  }
  WindowCommand previous = C::previousDisplay;
  EXPECT_EQ(previous.title(), "Move to Previous Display");
  EXPECT_EQ(WindowCommand(C::topThird).symbol(), "rectangle.split.3x1.fill");
  EXPECT_EQ(WindowCommand(C::reasonableSize).symbol(), "rectangle.inset.filled");
  // Name lookup is case sensitive.
  EXPECT_EQ(WindowCommand::fromRawValue("LeftHalf"), std::nullopt);
}

TEST_F(WindowCommandTest, NoStoredShortcutsMeansNoneAndNoMatch) {
  for (auto c : WindowCommand::allCases()) EXPECT_EQ(c.shortcut(), LauncherHotKey{});
  // Without stored shortcuts, no key press matches, including the all-zero press.
  EXPECT_EQ(WindowCommand::command(0, 0), std::nullopt);
  EXPECT_EQ(WindowCommand::command(4, mod::command), std::nullopt);
}

TEST_F(WindowCommandTest, StoredPairsAreReadByTheirNumbers) {
  storeShortcuts({
      {"leftHalf", Array{4, 0x100001}},                              // stray low bit
      {"rightHalf", Array{5.0, 1048576.0}},                          // doubles
      {"topHalf", Array{true, std::int64_t{0x80000}}},               // a Boolean is a number object
      {"bottomHalf", Array{6, "1048576"}},                           // a string element
      {"center", Array{7, std::nan("")}},                            // not finite
      {"maximize", Array{8, 1e30}},                                  // out of range
      {"restore", Array{9, 0x100000, 1}},                            // three integers
      {"makeLarger", Value("x")},                                    // not an array
      {"makeSmaller", Array{Array{1}, 0x100000}},                    // nested array
      {"firstThird", Array{10, (std::int64_t{1} << 35) | 0x40000}},  // bit above 31
  });
  // Modifiers are masked when read: 0x100001 becomes command alone and (1<<35)|0x40000 becomes
  // control. A Boolean true is read as key code 1.
  EXPECT_EQ(WindowCommand(C::leftHalf).shortcut(), (LauncherHotKey{4, mod::command}));
  EXPECT_EQ(WindowCommand(C::rightHalf).shortcut(), (LauncherHotKey{5, mod::command}));
  EXPECT_EQ(WindowCommand(C::topHalf).shortcut(), (LauncherHotKey{1, mod::option}));
  EXPECT_EQ(WindowCommand(C::firstThird).shortcut(), (LauncherHotKey{10, mod::control}));
  for (auto c : {C::bottomHalf, C::center, C::maximize, C::restore, C::makeLarger, C::makeSmaller})
    EXPECT_EQ(WindowCommand(c).shortcut(), LauncherHotKey{}) << WindowCommand(c).rawValue();
  // The extra 0x100 bit in the press is ignored, because only the four modifiers are compared.
  EXPECT_EQ(WindowCommand::command(4, mod::command | 0x100), WindowCommand(C::leftHalf));

  // Rewriting keeps the accepted entries (the three integers too) and drops the rest.
  WindowCommand::setShortcut(LauncherHotKey{12, mod::command | mod::shift}, C::lastThird);
  // Doubles are written back as integers (5.0 becomes 5) and true as 1. The stray bits and the
  // three-integer array stay as stored. Command plus shift is stored as 0x120000.
  EXPECT_EQ(storedShortcuts(), (Dictionary{
                                   {"leftHalf", Array{4, 0x100001}},
                                   {"rightHalf", Array{5, 1048576}},
                                   {"topHalf", Array{1, 0x80000}},
                                   {"restore", Array{9, 0x100000, 1}},
                                   {"firstThird", Array{10, (std::int64_t{1} << 35) | 0x40000}},
                                   {"lastThird", Array{12, 0x120000}},
                               }));
}

TEST_F(WindowCommandTest, SetShortcutStoresMaskedAndRemovesInvalid) {
  WindowCommand::setShortcut(LauncherHotKey{4, mod::command | 0xFF}, C::leftHalf);
  // Bits outside the modifiers are dropped on write, so command|0xFF is stored as 0x100000.
  EXPECT_EQ(storedShortcuts(), (Dictionary{{"leftHalf", Array{4, 0x100000}}}));

  WindowCommand::setShortcut(LauncherHotKey{input::keycode::rightOption, 0}, C::center);
  EXPECT_EQ(storedShortcuts().at("center"), Value(Array{61, 0}));
  EXPECT_TRUE(WindowCommand(C::center).shortcut().isBareModifier());
  // A bare modifier key with no modifiers is stored and read back, but command() never matches it.
  EXPECT_EQ(WindowCommand::command(input::keycode::rightOption, 0), std::nullopt);

  WindowCommand::setShortcut(LauncherHotKey{4, 0xFFFF}, C::leftHalf);  // invalid
  WindowCommand::setShortcut(std::nullopt, C::center);
  // An invalid shortcut removes the command's entry, just as nullopt does.
  EXPECT_EQ(storedShortcuts(), Dictionary{});
  // Clearing a command that has no entry still writes the (empty) dictionary.
  desktop.defaults.remove(shortcutsKey);
  WindowCommand::setShortcut(std::nullopt, C::restore);
  EXPECT_EQ(desktop.defaults.storedObject(shortcutsKey), Value(Dictionary{}));
}

TEST_F(WindowCommandTest, MatchingComparesTheFourModifiersExactly) {
  WindowCommand::setShortcut(LauncherHotKey{123, mod::control | mod::option}, C::rightHalf);
  WindowCommand::setShortcut(LauncherHotKey{123, mod::control | mod::option}, C::leftHalf);
  WindowCommand::setShortcut(LauncherHotKey{124, mod::control | mod::function}, C::nextDisplay);
  const auto arrowBits = mod::numericPad | mod::function;

  // The numeric-pad, function and Caps Lock bits in the press do not stop the match.
  EXPECT_EQ(WindowCommand::command(123, mod::control | mod::option | arrowBits | mod::capsLock),
            WindowCommand(C::leftHalf));  // first in the table wins
  EXPECT_EQ(WindowCommand::command(123, mod::control | mod::option | mod::shift), std::nullopt);
  EXPECT_EQ(WindowCommand::command(123, mod::control), std::nullopt);
  // A stored shortcut that includes the function bit never matches, even when pressed exactly.
  EXPECT_EQ(WindowCommand::command(124, mod::control | mod::function), std::nullopt);
}

TEST_F(WindowCommandTest, DisablingHidesTheCommandButKeepsItsShortcut) {
  WindowCommand::setShortcut(LauncherHotKey{4, mod::command}, C::maximize);
  WindowCommand::setEnabled(false, C::maximize);
  // Disabling twice leaves a single entry in the list.
  WindowCommand::setEnabled(false, C::maximize);
  EXPECT_FALSE(WindowCommand(C::maximize).isEnabled());
  EXPECT_TRUE(WindowCommand(C::center).isEnabled());
  EXPECT_EQ(desktop.defaults.stringArray(disabledKey), (std::vector<std::string>{"maximize"}));
  // A disabled command still matches its shortcut.
  EXPECT_EQ(WindowCommand::command(4, mod::command), WindowCommand(C::maximize));
  WindowCommand::setEnabled(true, C::maximize);
  EXPECT_TRUE(WindowCommand(C::maximize).isEnabled());
  EXPECT_EQ(desktop.defaults.stringArray(disabledKey), std::vector<std::string>{});
}

TEST_F(WindowCommandTest, ADisabledListWithANumberDisablesNothingUntilRewritten) {
  desktop.defaults.set(disabledKey, Array{"center", 3, "unknownCommand"});
  // A list holding a non-string is ignored when read, so nothing counts as disabled.
  EXPECT_TRUE(WindowCommand(C::center).isEnabled());
  WindowCommand::setEnabled(false, C::restore);
  // Rewriting starts from an empty list, so center and unknownCommand are dropped along with the
  // number.
  EXPECT_EQ(desktop.defaults.stringArray(disabledKey), (std::vector<std::string>{"restore"}));

  desktop.defaults.set(disabledKey, Array{"center", "unknownCommand"});
  EXPECT_FALSE(WindowCommand(C::center).isEnabled());
  WindowCommand::setEnabled(true, C::center);
  // Names that match no command are kept.
  EXPECT_EQ(desktop.defaults.stringArray(disabledKey),
            (std::vector<std::string>{"unknownCommand"}));
}

}  // namespace
}  // namespace orlune::windows
