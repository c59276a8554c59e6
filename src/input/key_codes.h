#pragma once
// Virtual key codes and modifier flag bits. The modifier bits are the same in the
// modifier-flag word of key events and in the flags of the event taps.

#include <cstdint>

namespace orlune::input {

using ModifierFlags = std::uint64_t;
using EventFlags = std::uint64_t;

namespace modifier {
inline constexpr ModifierFlags capsLock = 0x10000;
inline constexpr ModifierFlags shift = 0x20000;
inline constexpr ModifierFlags control = 0x40000;
inline constexpr ModifierFlags option = 0x80000;
inline constexpr ModifierFlags command = 0x100000;
inline constexpr ModifierFlags numericPad = 0x200000;
inline constexpr ModifierFlags help = 0x400000;
inline constexpr ModifierFlags function = 0x800000;
// The four a shortcut is made of.
inline constexpr ModifierFlags shortcutModifiers = command | option | control | shift;
// The device-independent bits (16 to 31).
inline constexpr ModifierFlags deviceIndependentMask = 0xFFFF0000;
}  // namespace modifier

namespace keycode {
inline constexpr std::int64_t a = 0;
inline constexpr std::int64_t s = 1;
inline constexpr std::int64_t h = 4;
inline constexpr std::int64_t v = 9;
inline constexpr std::int64_t q = 12;
inline constexpr std::int64_t returnKey = 36;
inline constexpr std::int64_t k = 40;
inline constexpr std::int64_t comma = 43;
inline constexpr std::int64_t tab = 48;
inline constexpr std::int64_t space = 49;
inline constexpr std::int64_t grave = 50;
inline constexpr std::int64_t deleteKey = 51;  // backspace
inline constexpr std::int64_t escape = 53;
inline constexpr std::int64_t keypadEnter = 76;
inline constexpr std::int64_t forwardDelete = 117;
inline constexpr std::int64_t leftArrow = 123;
inline constexpr std::int64_t rightArrow = 124;
inline constexpr std::int64_t downArrow = 125;
inline constexpr std::int64_t upArrow = 126;

// Modifier keys.
inline constexpr std::int64_t rightCommand = 54;
inline constexpr std::int64_t leftCommand = 55;
inline constexpr std::int64_t leftShift = 56;
inline constexpr std::int64_t capsLock = 57;
inline constexpr std::int64_t leftOption = 58;
inline constexpr std::int64_t leftControl = 59;
inline constexpr std::int64_t rightShift = 60;
inline constexpr std::int64_t rightOption = 61;
inline constexpr std::int64_t rightControl = 62;
inline constexpr std::int64_t function = 63;  // fn (Globe)
}  // namespace keycode

}  // namespace orlune::input
