#pragma once
// A keyboard shortcut: a virtual key code and the device-independent modifier bits held
// with it. Used for the launcher shortcut and every window-command shortcut.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "input/key_codes.h"

namespace orlune::input {

struct LauncherHotKey {
  std::int64_t keyCode = 0;
  ModifierFlags modifiers = 0;  // bits 16 to 31; empty for a bare modifier key

  static constexpr std::array<std::int64_t, 9> modifierKeyCodes{
      keycode::rightCommand, keycode::leftCommand,  keycode::leftShift,
      keycode::leftOption,   keycode::leftControl,  keycode::rightShift,
      keycode::rightOption,  keycode::rightControl, keycode::function};

  // The launcher shortcut as stored now: decoded again after every change of the store.
  static LauncherHotKey current();
  // Stores this value as the launcher shortcut; no validity check.
  void save() const;

  bool isBareModifier() const;
  bool isValid() const;
  // Exactly the Command, Option, Control and Shift bits of an event's flags.
  static ModifierFlags modifierFlags(EventFlags cgFlags);
  bool matches(std::int64_t eventKeyCode, EventFlags cgFlags) const;

  std::string displayString() const;
  static std::string bareModifierName(std::int64_t keyCode);
  static std::string keyName(std::int64_t keyCode);
  // The text the current layout prints for the key without modifiers, trimmed.
  static std::optional<std::string> printableCharacter(std::int64_t keyCode);

  friend bool operator==(const LauncherHotKey&, const LauncherHotKey&) = default;
};

// The device-independent bits of a stored integer, taken from its unsigned bit pattern.
constexpr ModifierFlags maskedModifiers(std::int64_t stored) {
  return static_cast<ModifierFlags>(stored) & modifier::deviceIndependentMask;
}
constexpr ModifierFlags maskedModifiers(ModifierFlags flags) {
  return flags & modifier::deviceIndependentMask;
}

}  // namespace orlune::input
