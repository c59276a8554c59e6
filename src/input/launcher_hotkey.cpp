/*
 * Reads, stores, matches and labels the launcher shortcut. current decodes it from user defaults
 * through a per-thread cache slot, and matches compares a key event against it. displayString
 * builds a label from modifier symbols plus a key name. That name comes from a fixed symbol table,
 * then the current keyboard layout, then the bare key number. Stored modifier integers are masked
 * to the device-independent bits on both reading and writing.
 */
#include "input/launcher_hotkey.h"

#include <algorithm>
#include <string_view>

#include "app/defaults.h"
#include "platform/defaults.h"
#include "platform/keyboard_layout.h"
#include "platform/services.h"
#include "platform/text.h"

namespace orlune::input {
namespace {

// The last-resort label: key code 42 gives "Key 42".
std::string keyNumber(std::int64_t keyCode) {
  return "Key " + std::to_string(keyCode);
}

// Keys that get a fixed symbol whatever the layout; Return and keypad Enter share one. Every other
// key returns nullopt and is looked up in the layout.
std::optional<std::string_view> fixedKeyName(std::int64_t keyCode) {
  switch (keyCode) {
    case keycode::returnKey:
    case keycode::keypadEnter:
      return "\u21A9";
    case keycode::tab:
      return "\u21E5";
    case keycode::space:
      return "Space";
    case keycode::deleteKey:
      return "\u232B";
    case keycode::escape:
      return "\u238B";
    case keycode::forwardDelete:
      return "\u2326";
    case keycode::leftArrow:
      return "\u2190";
    case keycode::rightArrow:
      return "\u2192";
    case keycode::downArrow:
      return "\u2193";
    case keycode::upArrow:
      return "\u2191";
    default:
      return std::nullopt;
  }
}

}  // namespace

LauncherHotKey LauncherHotKey::current() {
  // Read on every key event by both taps, each on its own thread.
  thread_local platform::UserDefaults::Decoded<LauncherHotKey> slot;
  const auto& store = platform::defaults();
  return store.decoded(slot, [&]() -> LauncherHotKey {
    return {store.integer(settings::keys::launcherHotKeyKeyCode.key),
            maskedModifiers(store.integer(settings::keys::launcherHotKeyModifiers.key))};
  });
}

void LauncherHotKey::save() const {
  auto& store = platform::defaults();
  store.set(settings::keys::launcherHotKeyKeyCode.key, keyCode);
  store.set(settings::keys::launcherHotKeyModifiers.key,
            static_cast<std::int64_t>(maskedModifiers(modifiers)));
}

// A modifier key with no modifier bits, such as left Shift alone. Right Command stored with the
// Command bit set is not bare, but it is still valid, because it has a modifier bit.
bool LauncherHotKey::isBareModifier() const {
  return std::ranges::find(modifierKeyCodes, keyCode) != modifierKeyCodes.end() &&
         maskedModifiers(modifiers) == 0;
}

// A plain key with no modifier bits is invalid. It never matches, and it shows as "Not set".
bool LauncherHotKey::isValid() const {
  return isBareModifier() || maskedModifiers(modifiers) != 0;
}

ModifierFlags LauncherHotKey::modifierFlags(EventFlags cgFlags) {
  return cgFlags & modifier::shortcutModifiers;
}

// Event bits outside shortcutModifiers are ignored, but the remaining bits must equal the stored
// modifiers exactly, so Command-Shift-K does not match a Command-K shortcut. A bare modifier never
// matches a key event here.
bool LauncherHotKey::matches(std::int64_t eventKeyCode, EventFlags cgFlags) const {
  // The key code first: most keys are not this one.
  return keyCode == eventKeyCode && modifierFlags(cgFlags) == maskedModifiers(modifiers) &&
         isValid() && !isBareModifier();
}

std::string LauncherHotKey::displayString() const {
  if (!isValid()) return "Not set";
  if (isBareModifier()) return bareModifierName(keyCode);
  // Symbols always come in the order Control, Option, Shift, Command. Command-Shift with K, on a
  // layout that prints k, gives ⇧⌘K.
  std::string out;
  if (modifiers & modifier::control) out += "\u2303";
  if (modifiers & modifier::option) out += "\u2325";
  if (modifiers & modifier::shift) out += "\u21E7";
  if (modifiers & modifier::command) out += "\u2318";
  return out + keyName(keyCode);
}

std::string LauncherHotKey::bareModifierName(std::int64_t keyCode) {
  switch (keyCode) {
    case keycode::rightCommand:
      return "Right \u2318";
    case keycode::leftCommand:
      return "Left \u2318";
    case keycode::leftShift:
      return "Left \u21E7";
    case keycode::leftOption:
      return "Left \u2325";
    case keycode::leftControl:
      return "Left \u2303";
    case keycode::rightShift:
      return "Right \u21E7";
    case keycode::rightOption:
      return "Right \u2325";
    case keycode::rightControl:
      return "Right \u2303";
    case keycode::function:
      return "\U0001F310 Globe (fn)";
    default:
      return keyNumber(keyCode);
  }
}

std::string LauncherHotKey::keyName(std::int64_t keyCode) {
  if (auto name = fixedKeyName(keyCode)) return std::string(*name);
  if (auto printable = printableCharacter(keyCode)) return platform::text::uppercased(*printable);
  return keyNumber(keyCode);
}

// Key codes outside 0 to 0xFFFF are refused before reaching the layout. Translation uses neither
// Shift nor Caps Lock, and text that trims to nothing returns nullopt.
std::optional<std::string> LauncherHotKey::printableCharacter(std::int64_t keyCode) {
  const platform::KeyboardLayout* layout = platform::services().keyboardLayout;
  if (!layout || keyCode < 0 || keyCode > 0xFFFF) return std::nullopt;
  auto units = layout->translate(keyCode, /*shift=*/false, /*capsLock=*/false);
  if (!units || units->empty()) return std::nullopt;
  auto text = platform::text::trimmed(platform::text::toUtf8(*units));
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace orlune::input
