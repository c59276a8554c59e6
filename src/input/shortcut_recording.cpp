/*
 * Turns key events into a recorded shortcut while recording is on, and keeps a pending bare
 * modifier between its press and its release. It also derives the recorder's texts from the
 * recording state and decides whether a shortcut is reported as held by another program. start()
 * and stop() both clear the pending modifier, so a modifier pressed before a new recording never
 * counts as a tap.
 */
#include "input/shortcut_recording.h"

#include <algorithm>

#include "platform/hotkeys.h"

namespace orlune::input {

// Both keys of a pair give one flag, so the flags word alone cannot tell which side is down.
ModifierFlags modifierFlagForKeyCode(std::int64_t keyCode) {
  switch (keyCode) {
    case keycode::rightCommand:
    case keycode::leftCommand:
      return modifier::command;
    case keycode::leftShift:
    case keycode::rightShift:
      return modifier::shift;
    case keycode::leftOption:
    case keycode::rightOption:
      return modifier::option;
    case keycode::leftControl:
    case keycode::rightControl:
      return modifier::control;
    case keycode::function:
      return modifier::function;
    default:
      return 0;
  }
}

void ShortcutRecording::start() {
  recording_ = true;
  pendingModifier_.reset();
  keyPressedSincePendingModifier_ = false;
}

void ShortcutRecording::stop() {
  recording_ = false;
  pendingModifier_.reset();
  keyPressedSincePendingModifier_ = false;
}

platform::EventMask ShortcutRecording::monitorMask() const {
  using platform::EventType;
  auto mask = platform::eventMaskBit(EventType::keyDown);
  if (allowBareModifiers_) mask |= platform::eventMaskBit(EventType::flagsChanged);
  return mask;
}

std::optional<LauncherHotKey> ShortcutRecording::handleKeyDown(std::int64_t keyCode,
                                                               ModifierFlags flags) {
  if (!recording_) return std::nullopt;
  const ModifierFlags stored = maskedModifiers(flags);
  // Only the four shortcut modifiers make a key a shortcut: Caps Lock, fn or the keypad
  // bit alone would turn a plain key into a system-wide one. The full word is kept.
  const bool modified = (stored & modifier::shortcutModifiers) != 0;
  // Escape with a shortcut modifier is recorded like any other key; Escape alone cancels and
  // returns nothing.
  if (keyCode == keycode::escape) {
    if (!modified) {
      stop();
      return std::nullopt;
    }
    keyPressedSincePendingModifier_ = true;
    stop();
    return LauncherHotKey{keycode::escape, stored};
  }
  // Only a clearable recorder treats an unmodified Delete or Forward Delete as a clear. It returns
  // an empty LauncherHotKey, which is still a value to store.
  if (!modified && clearable_ &&
      (keyCode == keycode::deleteKey || keyCode == keycode::forwardDelete)) {
    stop();
    return LauncherHotKey{};
  }
  // A key press that records nothing still marks the pending modifier as used, so its later
  // release is not taken as a bare tap.
  keyPressedSincePendingModifier_ = true;
  if (!modified) return std::nullopt;
  stop();
  return LauncherHotKey{keyCode, stored};
}

std::optional<LauncherHotKey> ShortcutRecording::handleFlagsChanged(std::int64_t keyCode,
                                                                    ModifierFlags flags) {
  if (!recording_ || !allowBareModifiers_) return std::nullopt;
  const auto& codes = LauncherHotKey::modifierKeyCodes;
  if (std::find(codes.begin(), codes.end(), keyCode) == codes.end()) return std::nullopt;
  // A set flag means a press, so the key becomes the pending modifier and a fresh tap begins. Both
  // sides share a flag, so releasing one Command while the other is still held also reads as a
  // press here.
  if ((flags & modifierFlagForKeyCode(keyCode)) != 0) {
    pendingModifier_ = keyCode;
    keyPressedSincePendingModifier_ = false;
    return std::nullopt;
  }
  // The modifier is stored with modifiers 0 only when the released key is the pending one and no
  // key was pressed in between.
  if (pendingModifier_ == keyCode && !keyPressedSincePendingModifier_) {
    stop();
    return LauncherHotKey{keyCode, 0};
  }
  pendingModifier_.reset();
  return std::nullopt;
}

std::string ShortcutRecording::label(const LauncherHotKey& hotKey) const {
  return recording_ ? recorderPromptLabel : hotKey.displayString();
}

std::string ShortcutRecording::toolTip() const {
  if (!recording_) return recorderIdleToolTip;
  return allowBareModifiers_ ? recorderHelpWithBareModifiers : recorderHelp;
}

bool ShortcutRecording::showsClearButton(const LauncherHotKey& hotKey) const {
  return clearable_ && hotKey.isValid() && !recording_;
}

bool isHeldByAnotherProgram(const LauncherHotKey& hotKey,
                            std::span<const platform::EventTaps::Chord> ownChords,
                            const std::function<bool(std::uint32_t, std::uint32_t)>& askService) {
  // Bare modifiers, unset shortcuts and key codes outside 0 to 0xFFFF are never reported as held.
  if (!hotKey.isValid() || hotKey.isBareModifier() || hotKey.keyCode < 0 || hotKey.keyCode > 0xFFFF)
    return false;
  constexpr ModifierFlags chordFlags =
      modifier::command | modifier::option | modifier::control | modifier::shift;
  // Only the four chord modifiers are compared. Caps Lock, fn or keypad bits in the stored word
  // therefore cannot make one of the program's own chords look foreign.
  const ModifierFlags flags = maskedModifiers(hotKey.modifiers) & chordFlags;
  for (const auto& chord : ownChords)
    if (chord.keyCode == hotKey.keyCode && (chord.flags & chordFlags) == flags) return false;
  // With no callback the answer is false.
  return askService && askService(static_cast<std::uint32_t>(hotKey.keyCode),
                                  platform::hotKeyModifiers(flags));
}

}  // namespace orlune::input
