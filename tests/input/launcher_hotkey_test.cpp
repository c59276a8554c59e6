/*
 * Checks how `LauncherHotKey` reads and writes its key code and modifier word in the defaults
 * store, and how it matches events. It also covers how the shortcut is shown, with modifiers in a
 * fixed order and key names that come from the installed keyboard layout service. The fixture
 * registers the program's defaults, so an empty store yields the built-in Option+Space.
 */
#include "input/launcher_hotkey.h"

#include <gtest/gtest.h>

#include "app/defaults.h"
#include "platform/keyboard_layout.h"
#include "support/sim_fixture.h"

namespace orlune::input {
namespace {

namespace mod = modifier;
// The four chord modifiers, and the only bits that `modifierFlags` keeps.
constexpr ModifierFlags allFour = mod::control | mod::option | mod::shift | mod::command;

class LauncherHotKeyTest : public testing::SimDesktopTest {
 protected:
  LauncherHotKeyTest() { settings::registerCmdTabDefaults(); }
  // Writes raw values straight to the store, bypassing the masking that `save` applies, so reads
  // of odd words can be tested.
  void store(std::int64_t keyCode, std::int64_t modifiers) {
    desktop.defaults.set(settings::keys::launcherHotKeyKeyCode.key, keyCode);
    desktop.defaults.set(settings::keys::launcherHotKeyModifiers.key, modifiers);
  }
};

// Matching ignores caps lock, keypad, fn and low bits in the event. Among the four chord modifiers
// it needs exactly Option: Option+Shift fails, and so does no modifier at all.
TEST_F(LauncherHotKeyTest, DefaultShortcutIsOptionSpace) {
  auto key = LauncherHotKey::current();
  EXPECT_EQ(key, (LauncherHotKey{keycode::space, mod::option}));
  EXPECT_EQ(key.displayString(), "⌥Space");
  EXPECT_TRUE(key.matches(keycode::space, mod::option | mod::capsLock));
  EXPECT_TRUE(key.matches(keycode::space, mod::option | mod::numericPad | mod::function | 0x100));
  EXPECT_FALSE(key.matches(keycode::space, mod::option | mod::shift));
  EXPECT_FALSE(key.matches(keycode::space, 0));
  EXPECT_FALSE(key.matches(keycode::tab, mod::option));
}

// On reading, only bits 16 to 31 survive. The 0xFFFF below and bit 40 above are dropped, leaving
// 0x80000, which is Option.
TEST_F(LauncherHotKeyTest, StoredModifiersKeepOnlyBits16To31) {
  store(40, 0x80000 | 0xFFFF);
  EXPECT_EQ(LauncherHotKey::current().modifiers, mod::option);
  store(40, (std::int64_t{1} << 40) | 0x80000);
  EXPECT_EQ(LauncherHotKey::current().modifiers, mod::option);
  // A negative stored word is read by its bit pattern, not clamped.
  store(40, -1);
  EXPECT_EQ(LauncherHotKey::current().modifiers, 0xFFFF0000u);
}

// `keycode::k` is stored as 40. The 0x1234 is dropped, and Command with Shift is stored as
// 0x120000.
TEST_F(LauncherHotKeyTest, SaveWritesKeyCodeAndMaskedModifiers) {
  LauncherHotKey{keycode::k, mod::command | mod::shift | 0x1234}.save();
  EXPECT_EQ(desktop.defaults.storedObject(settings::keys::launcherHotKeyKeyCode.key),
            platform::Value(std::int64_t{40}));
  EXPECT_EQ(desktop.defaults.storedObject(settings::keys::launcherHotKeyModifiers.key),
            platform::Value(std::int64_t{0x120000}));
  EXPECT_EQ(LauncherHotKey::current(), (LauncherHotKey{keycode::k, mod::command | mod::shift}));
}

// Modifiers print in the order Control, Option, Shift, Command, and the keypad and fn bits are not
// shown. Letters are upper case. A modifier key alone names its side. A non-modifier key with none
// of the four modifiers shows "Not set".
TEST_F(LauncherHotKeyTest, DisplayStrings) {
  struct Case {
    LauncherHotKey key;
    const char* expected;
  } cases[] = {
      {{keycode::k, allFour}, "⌃⌥⇧⌘K"},
      {{keycode::space, mod::option}, "⌥Space"},
      {{keycode::leftArrow, mod::control | mod::option | mod::numericPad | mod::function}, "⌃⌥←"},
      {{keycode::keypadEnter, mod::command}, "⌘↩"},
      {{keycode::a, mod::command | mod::shift}, "⇧⌘A"},
      {{keycode::grave, mod::command}, "⌘`"},
      {{keycode::leftCommand, 0}, "Left ⌘"},
      {{keycode::function, 0}, "🌐 Globe (fn)"},
      {{keycode::space, 0}, "Not set"},
      {{keycode::a, 0xFFFF}, "Not set"},
      {{105, mod::command}, "⌘Key 105"},  // a function key: nothing printable
  };
  for (const auto& c : cases) EXPECT_EQ(c.key.displayString(), c.expected) << c.key.keyCode;
}

// A modifier key with an empty word is valid but is never matched as a chord. A plain key with no
// modifiers is invalid.
TEST_F(LauncherHotKeyTest, ValidityAndBareModifiers) {
  LauncherHotKey bare{keycode::leftCommand, 0};
  EXPECT_TRUE(bare.isValid());
  EXPECT_TRUE(bare.isBareModifier());
  for (ModifierFlags flags : {ModifierFlags{0}, mod::command}) {
    EXPECT_FALSE(bare.matches(keycode::leftCommand, flags));
  }

  LauncherHotKey modifierWithBits{keycode::leftCommand, mod::shift};
  EXPECT_TRUE(modifierWithBits.isValid());
  EXPECT_FALSE(modifierWithBits.isBareModifier());

  LauncherHotKey plain{keycode::space, 0};
  EXPECT_FALSE(plain.isValid());
  EXPECT_FALSE(plain.matches(keycode::space, 0));

  // Recorded with extra device-independent bits: valid, shown, never matched.
  LauncherHotKey arrow{keycode::leftArrow,
                       mod::control | mod::option | mod::numericPad | mod::function};
  EXPECT_TRUE(arrow.isValid());
  EXPECT_FALSE(arrow.matches(keycode::leftArrow,
                             mod::control | mod::option | mod::numericPad | mod::function));
}

TEST(LauncherHotKeyFlags, ModifierFlagsTakeExactlyTheFourBits) {
  EXPECT_EQ(LauncherHotKey::modifierFlags(~EventFlags{0}), allFour);
  EXPECT_EQ(LauncherHotKey::modifierFlags(mod::capsLock | mod::function | 0xFF), 0u);
  EXPECT_EQ(LauncherHotKey::modifierFlags(mod::command | 0x8), mod::command);
}

// Equality compares the whole modifier word, so a stored caps-lock bit makes two otherwise equal
// shortcuts differ.
TEST(LauncherHotKeyEquality, ComparesKeyCodeAndWholeModifierWord) {
  EXPECT_EQ((LauncherHotKey{1, mod::command}), (LauncherHotKey{1, mod::command}));
  EXPECT_NE((LauncherHotKey{1, mod::command}), (LauncherHotKey{2, mod::command}));
  EXPECT_NE((LauncherHotKey{1, mod::command}), (LauncherHotKey{1, mod::command | mod::capsLock}));
}

// Return and keypad Enter share one symbol. A code with no key on the layout, or a non-modifier
// given to `bareModifierName`, falls back to "Key N".
TEST_F(LauncherHotKeyTest, KeyNames) {
  EXPECT_EQ(LauncherHotKey::keyName(keycode::keypadEnter), "↩");
  EXPECT_EQ(LauncherHotKey::keyName(keycode::returnKey), "↩");
  EXPECT_EQ(LauncherHotKey::keyName(keycode::escape), "⎋");
  EXPECT_EQ(LauncherHotKey::keyName(keycode::forwardDelete), "⌦");
  EXPECT_EQ(LauncherHotKey::keyName(keycode::a), "A");
  EXPECT_EQ(LauncherHotKey::keyName(10), "Key 10");  // no key on this layout
  EXPECT_EQ(LauncherHotKey::bareModifierName(105), "Key 105");
  EXPECT_EQ(LauncherHotKey::bareModifierName(keycode::rightControl), "Right ⌃");
}

// A layout whose keys give padded or unusual text, to show the trimming.
class PaddedLayout final : public platform::KeyboardLayout {
 public:
  // Returns fixed text for codes 0 to 3, with padding, only white space, an empty string and ß.
  // Every other code has no text.
  std::optional<std::u16string> translate(std::int64_t keyCode, bool shift,
                                          bool capsLock) const override {
    lastShift = shift;
    lastCapsLock = capsLock;
    switch (keyCode) {
      case 0:
        return u" \u00e9\n";
      case 1:
        return u" \t\n";
      case 2:
        return u"";
      case 3:
        return u"\u00df";
      default:
        return std::nullopt;
    }
  }
  // Both start true, so reading false proves that the lookup asked for the unshifted,
  // non-caps-lock character.
  mutable bool lastShift = true, lastCapsLock = true;
};

// Surrounding white space is trimmed, and text that is empty after trimming gives no character.
// `keyName` upper-cases the character, so é becomes É and ß becomes SS. Without a layout service
// there is no character, and `keyName` falls back to "Key 0" for A.
TEST_F(LauncherHotKeyTest, PrintableCharacterFollowsTheCurrentLayout) {
  EXPECT_EQ(LauncherHotKey::printableCharacter(keycode::a), "a");
  EXPECT_EQ(LauncherHotKey::printableCharacter(keycode::tab), std::nullopt);  // white space only
  EXPECT_EQ(LauncherHotKey::printableCharacter(-1), std::nullopt);
  EXPECT_EQ(LauncherHotKey::printableCharacter(0x10000), std::nullopt);

  PaddedLayout layout;
  auto services = desktop.services();
  services.keyboardLayout = &layout;
  platform::install(services);
  EXPECT_EQ(LauncherHotKey::printableCharacter(0), "é");
  EXPECT_FALSE(layout.lastShift);
  EXPECT_FALSE(layout.lastCapsLock);
  EXPECT_EQ(LauncherHotKey::printableCharacter(1), std::nullopt);
  EXPECT_EQ(LauncherHotKey::printableCharacter(2), std::nullopt);
  EXPECT_EQ(LauncherHotKey::keyName(0), "É");
  EXPECT_EQ(LauncherHotKey::keyName(3), "SS");

  services.keyboardLayout = nullptr;
  platform::install(services);
  EXPECT_EQ(LauncherHotKey::printableCharacter(keycode::a), std::nullopt);
  EXPECT_EQ(LauncherHotKey::keyName(keycode::a), "Key 0");
}

}  // namespace
}  // namespace orlune::input
