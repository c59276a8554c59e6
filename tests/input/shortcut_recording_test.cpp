/*
 * Checks `ShortcutRecording`, which turns key-downs and modifier changes into a recorded
 * `LauncherHotKey` once `start` has begun recording. A result of nullopt means nothing was
 * recorded, and an empty `Hot{}` means the shortcut was cleared. The first constructor flag allows
 * clearing with Delete. The second allows bare modifier taps and widens the event monitor's mask.
 * Both also decide the label, the tool tip and the clear button. `isHeldByAnotherProgram` asks the
 * desktop whether a chord is taken, skipping the program's own chords.
 */
#include "input/shortcut_recording.h"

#include <gtest/gtest.h>

#include "support/sim_fixture.h"

namespace orlune::input {
namespace {

namespace mod = modifier;
using Hot = LauncherHotKey;
using platform::EventType;

// `recorded` is the value `handleKeyDown` returns, and `stillRecording` says whether recording
// continues afterwards.
struct KeyCase {
  const char* name;
  bool clearable;
  std::int64_t keyCode;
  ModifierFlags flags;
  std::optional<Hot> recorded;
  bool stillRecording;
};

class ShortcutRecordingTest : public testing::SimDesktopTest {};

TEST_F(ShortcutRecordingTest, KeyDownWhileRecording) {
  // A chord needs one of Control, Option, Shift or Command. Caps lock stays in the recorded word
  // while low bits are cleared. Escape without those four cancels. Delete and Forward Delete clear
  // only when clearable, and with Shift they record like any key.
  const KeyCase cases[] = {
      {"option space", false, keycode::space, mod::option, Hot{49, mod::option}, false},
      {"caps lock kept in the word", false, keycode::space, mod::option | mod::capsLock,
       Hot{49, mod::option | mod::capsLock}, false},
      {"low bits cleared", false, keycode::k, mod::command | 0x108, Hot{40, mod::command}, false},
      {"a letter alone", false, keycode::a, 0, std::nullopt, true},
      {"caps lock alone is no modifier", false, keycode::a, mod::capsLock, std::nullopt, true},
      {"fn alone is no modifier", false, keycode::a, mod::function, std::nullopt, true},
      {"keypad bit alone is no modifier", false, 123, mod::numericPad | mod::function,
       std::nullopt, true},
      {"escape cancels", true, keycode::escape, 0, std::nullopt, false},
      {"escape with caps lock cancels", true, keycode::escape, mod::capsLock, std::nullopt, false},
      {"command escape records", false, keycode::escape, mod::command, Hot{53, mod::command},
       false},
      {"delete clears when clearable", true, keycode::deleteKey, 0, Hot{}, false},
      {"forward delete clears when clearable", true, keycode::forwardDelete, 0, Hot{}, false},
      {"delete with caps lock clears", true, keycode::deleteKey, mod::capsLock, Hot{}, false},
      {"delete ignored when not clearable", false, keycode::deleteKey, 0, std::nullopt, true},
      {"shift delete records", true, keycode::deleteKey, mod::shift, Hot{51, mod::shift}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShortcutRecording r(c.clearable, false);
    r.start();
    EXPECT_EQ(r.handleKeyDown(c.keyCode, c.flags), c.recorded);
    EXPECT_EQ(r.isRecording(), c.stillRecording);
  }
}

// Before `start`, both handlers ignore their input.
TEST_F(ShortcutRecordingTest, IdleRecorderIgnoresKeys) {
  ShortcutRecording r(true, true);
  EXPECT_EQ(r.handleKeyDown(keycode::space, mod::option), std::nullopt);
  EXPECT_EQ(r.handleFlagsChanged(keycode::rightCommand, 0), std::nullopt);
}

// Pressing the modifier makes it pending. Its release, with no modifiers left, records the key
// code with an empty word (54 for Right Command) and ends recording.
TEST_F(ShortcutRecordingTest, BareModifierIsATapOfOneModifierAlone) {
  ShortcutRecording r(false, true);
  r.start();
  EXPECT_EQ(r.handleFlagsChanged(keycode::rightCommand, mod::command), std::nullopt);
  EXPECT_EQ(r.pendingModifierKeyCode(), keycode::rightCommand);
  EXPECT_EQ(r.handleFlagsChanged(keycode::rightCommand, 0), (Hot{54, 0}));
  EXPECT_FALSE(r.isRecording());
  EXPECT_TRUE((Hot{54, 0}).isValid());
}

// A key pressed while the modifier is held records the chord (A is code 0) instead of the bare
// tap.
TEST_F(ShortcutRecordingTest, KeyBetweenPressAndReleaseRecordsTheCombination) {
  ShortcutRecording r(false, true);
  r.start();
  r.handleFlagsChanged(keycode::rightCommand, mod::command);
  EXPECT_EQ(r.handleKeyDown(keycode::a, mod::command), (Hot{0, mod::command}));
  EXPECT_FALSE(r.isRecording());
}

TEST_F(ShortcutRecordingTest, ReleasingOneOfAPairWhileTheOtherIsHeldCountsAsDown) {
  ShortcutRecording r(false, true);
  r.start();
  r.handleFlagsChanged(keycode::rightCommand, mod::command);
  r.handleFlagsChanged(keycode::leftCommand, mod::command);
  // Right Command goes up with Left Command still held: the flag stays set.
  EXPECT_EQ(r.handleFlagsChanged(keycode::rightCommand, mod::command), std::nullopt);
  EXPECT_TRUE(r.isRecording());
  EXPECT_EQ(r.pendingModifierKeyCode(), keycode::rightCommand);
  // Releasing another modifier than the pending one forgets the candidate.
  EXPECT_EQ(r.handleFlagsChanged(keycode::leftCommand, 0), std::nullopt);
  EXPECT_EQ(r.pendingModifierKeyCode(), std::nullopt);
  EXPECT_TRUE(r.isRecording());
}

// Without bare modifiers allowed, a release records nothing and recording continues. Caps lock
// never becomes pending, while fn does and records as code 63.
TEST_F(ShortcutRecordingTest, FlagsChangedNeedsBareModifiersAndAModifierKey) {
  ShortcutRecording plain(false, false);
  plain.start();
  plain.handleFlagsChanged(keycode::rightCommand, mod::command);
  EXPECT_EQ(plain.handleFlagsChanged(keycode::rightCommand, 0), std::nullopt);
  EXPECT_TRUE(plain.isRecording());

  ShortcutRecording bare(false, true);
  bare.start();
  bare.handleFlagsChanged(keycode::capsLock, mod::capsLock);
  EXPECT_EQ(bare.pendingModifierKeyCode(), std::nullopt);
  bare.handleFlagsChanged(keycode::function, mod::function);
  EXPECT_EQ(bare.handleFlagsChanged(keycode::function, 0), (Hot{63, 0}));
}

// Allowing bare modifiers widens the event mask the recorder monitors.
TEST_F(ShortcutRecordingTest, MonitorMaskFollowsBareModifiers) {
  EXPECT_EQ(ShortcutRecording(false, false).monitorMask(), 1024u);
  EXPECT_EQ(ShortcutRecording(false, true).monitorMask(), 5120u);
}

// The clear button shows only when clearing is allowed, a valid shortcut is set and no recording
// is under way. Recording changes the label and the tool tip, and the bare-modifier recorder's tip
// also offers a single modifier tap.
TEST_F(ShortcutRecordingTest, LabelToolTipAndClearButton) {
  ShortcutRecording r(true, false);
  const Hot valid{keycode::space, mod::option};
  EXPECT_EQ(r.label(valid), "⌥Space");
  EXPECT_EQ(r.label(Hot{}), "Not set");
  EXPECT_EQ(r.toolTip(), "Click to change");
  EXPECT_TRUE(r.showsClearButton(valid));
  EXPECT_FALSE(r.showsClearButton(Hot{}));
  r.start();
  EXPECT_EQ(r.label(valid), "Press a shortcut…");
  EXPECT_EQ(r.toolTip(), "Press a key with ⌘/⌥/⌃/⇧, or Esc to cancel");
  EXPECT_FALSE(r.showsClearButton(valid));

  ShortcutRecording launcher(false, true);
  EXPECT_FALSE(launcher.showsClearButton(valid));
  launcher.start();
  EXPECT_EQ(launcher.toolTip(),
            "Press a key with ⌘/⌥/⌃/⇧, or tap a single modifier (🌐, Right ⌘, …). Esc cancels.");
}

// The program's own chords (the switcher's Super+Tab) are never another program's, even
// where the desktop, asked about them, says they are taken.
TEST(HeldByAnotherProgram, NeverAChordTheProgramHoldsItself) {
  const platform::EventTaps::Chord own[] = {{keycode::tab, mod::command},
                                            {keycode::tab, mod::command | mod::shift}};
  std::vector<std::pair<std::uint32_t, std::uint32_t>> asked;
  auto takenEverywhere = [&](std::uint32_t keyCode, std::uint32_t modifiers) {
    asked.emplace_back(keyCode, modifiers);
    return true;
  };
  struct Case {
    Hot hotKey;
    bool held;
  };
  const Case cases[] = {
      {Hot{keycode::tab, mod::command}, false},
      {Hot{keycode::tab, mod::command | mod::capsLock}, false},
      {Hot{keycode::tab, mod::command | mod::shift}, false},
      {Hot{keycode::tab, mod::option}, true},
      {Hot{keycode::space, mod::control | mod::shift}, true},
      {Hot{55, 0}, false},  // a bare modifier
      {Hot{}, false},       // not set
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.hotKey.keyCode) + "/" + std::to_string(c.hotKey.modifiers));
    EXPECT_EQ(isHeldByAnotherProgram(c.hotKey, own, takenEverywhere), c.held);
  }
  // Asked in the service's own modifiers: Option 0x800, Control 0x1000 with Shift 0x200.
  EXPECT_EQ(asked, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{48, 0x800}, {49, 0x1200}}));
  // Without a query function, no chord counts as held by another program.
  EXPECT_FALSE(isHeldByAnotherProgram(Hot{keycode::tab, mod::option}, own, nullptr));
}

}  // namespace
}  // namespace orlune::input
