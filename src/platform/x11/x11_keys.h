#pragma once
// The program's key codes and modifiers in X terms: each key code stands for the key
// symbol of the US key in its place, found on the present keyboard through its key
// symbols; Command is Super (Mod4), Option is Alt (Mod1), Control and Shift are
// themselves.

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>

#include "platform/events.h"

typedef struct _XCBKeySymbols xcb_key_symbols_t;

namespace orlune::platform::x11 {

// The key symbol of a key code; absent for keys without one.
std::optional<std::uint32_t> keySymbol(std::int64_t keyCode);
// A key the program's own keyboard lacks (Linefeed, a key of another country's
// keyboard) keeps its X key code above every key code of the program's, so that what
// is posted with it types that key again.
inline constexpr std::int64_t xOnlyKeyCodes = 0x10000;
// The X key code that types the key symbol on the present keyboard.
std::optional<xcb_keycode_t> xKeyCode(xcb_key_symbols_t* symbols, std::int64_t keyCode);

// The X modifier mask of the four shortcut modifiers, from the event flag bits or
// from the hot-key service's mask.
std::uint16_t xModifiersFromFlags(EventFlags flags);
std::uint16_t xModifiersFromHotKeyMask(std::uint32_t mask);
// The four shortcut modifiers in an X modifier mask, as event flags.
EventFlags flagsFromXModifiers(std::uint16_t state);
// The X mask of the four shortcut modifiers.
inline constexpr std::uint16_t shortcutModifierMask =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// A key with modifiers, as posted to the desktop.
struct Chord {
  std::int64_t keyCode = 0;
  EventFlags flags = 0;
  friend bool operator==(const Chord&, const Chord&) = default;
};
// The chord that does on this desktop what the key does on the program's own: its
// paste, Command-V, is Control+V here. Every other chord stays as it is.
Chord desktopChord(Chord chord);

}  // namespace orlune::platform::x11
