#pragma once
// What the shortcut recorder does with each key event while it records, and the texts
// it shows. The widget only forwards events and draws.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "input/launcher_hotkey.h"
#include "platform/events.h"

namespace orlune::input {

inline constexpr const char* recorderPromptLabel = "Press a shortcut\u2026";
inline constexpr const char* recorderIdleToolTip = "Click to change";
inline constexpr const char* recorderHelp = "Press a key with \u2318/\u2325/\u2303/\u21E7, or Esc to cancel";
inline constexpr const char* recorderHelpWithBareModifiers =
    "Press a key with \u2318/\u2325/\u2303/\u21E7, or tap a single modifier "
    "(\U0001F310, Right \u2318, \u2026). Esc cancels.";
inline constexpr const char* recorderClearToolTip = "Clear shortcut";
inline constexpr const char* recorderHeldElsewhereLabel = "Held by another program";
inline constexpr const char* recorderHeldElsewhereToolTip =
    "Another program holds this shortcut: it does nothing here until that program lets go";
inline constexpr const char* recorderKeyboardRefusedToolTip =
    "Another program holds the keyboard: shortcuts the desktop takes cannot be recorded now";

// Whether the recorder says that another program holds a shortcut: never for a chord
// this program holds itself (ownChords, such as the switcher's), else as the hot-key
// service answers (askService: the key code and the service's modifiers). A bare
// modifier or an unset shortcut is held by nobody.
bool isHeldByAnotherProgram(const LauncherHotKey& hotKey,
                            std::span<const platform::EventTaps::Chord> ownChords,
                            const std::function<bool(std::uint32_t, std::uint32_t)>& askService);

// The shared flag of a modifier key (both Commands give Command), or 0 for other keys.
ModifierFlags modifierFlagForKeyCode(std::int64_t keyCode);

class ShortcutRecording {
 public:
  ShortcutRecording(bool clearable, bool allowBareModifiers)
      : clearable_(clearable), allowBareModifiers_(allowBareModifiers) {}

  bool clearable() const { return clearable_; }
  bool allowBareModifiers() const { return allowBareModifiers_; }
  bool isRecording() const { return recording_; }
  std::optional<std::int64_t> pendingModifierKeyCode() const { return pendingModifier_; }

  void start();
  void stop();
  // Key-down and, with bare modifiers, flags-changed: the events the monitor asks for.
  platform::EventMask monitorMask() const;

  // Each returns the shortcut to store when the event recorded (or cleared) one.
  // Recording may stop without a value: Escape alone cancels.
  std::optional<LauncherHotKey> handleKeyDown(std::int64_t keyCode, ModifierFlags flags);
  std::optional<LauncherHotKey> handleFlagsChanged(std::int64_t keyCode, ModifierFlags flags);

  std::string label(const LauncherHotKey& hotKey) const;
  std::string toolTip() const;
  bool showsClearButton(const LauncherHotKey& hotKey) const;

 private:
  bool clearable_;
  bool allowBareModifiers_;
  bool recording_ = false;
  std::optional<std::int64_t> pendingModifier_;
  bool keyPressedSincePendingModifier_ = false;
};

}  // namespace orlune::input
