#pragma once
// Virtual key codes and modifier flag bits. The modifier bits are the same in the
// modifier-flag word of key events and in the flags of the event taps.

#include <cstdint>

#include "platform/events.h"

namespace orlune::input {

using ModifierFlags = platform::EventFlags;
using EventFlags = platform::EventFlags;

// Modifier flags have the same bits in key events and in recorded shortcuts.
namespace modifier = platform::eventflags;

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
