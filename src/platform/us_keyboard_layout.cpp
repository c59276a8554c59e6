/*
 * Translates a virtual key code into the one UTF-16 character a US keyboard types for it. Codes
 * 0-50 go through a lookup table with Shift and Caps Lock applied; a few editing keys come next,
 * and the numeric keypad comes last through a switch. A code that none of these know yields
 * nothing.
 */
#include "platform/us_keyboard_layout.h"

#include <array>

namespace orlune::platform {
namespace {

// The character typed without Shift and with Shift.
struct KeyText {
  char plain;
  char shifted;
};

// Index: virtual key code 0-50 (the main block of a US keyboard); 0 means no key.
constexpr std::array<KeyText, 51> mainBlock = {{
    {'a', 'A'}, {'s', 'S'}, {'d', 'D'}, {'f', 'F'}, {'h', 'H'}, {'g', 'G'}, {'z', 'Z'},
    {'x', 'X'}, {'c', 'C'}, {'v', 'V'}, {0, 0},     {'b', 'B'}, {'q', 'Q'}, {'w', 'W'},
    {'e', 'E'}, {'r', 'R'}, {'y', 'Y'}, {'t', 'T'}, {'1', '!'}, {'2', '@'}, {'3', '#'},
    {'4', '$'}, {'6', '^'}, {'5', '%'}, {'=', '+'}, {'9', '('}, {'7', '&'}, {'-', '_'},
    {'8', '*'}, {'0', ')'}, {']', '}'}, {'o', 'O'}, {'u', 'U'}, {'[', '{'}, {'i', 'I'},
    {'p', 'P'}, {'\r', '\r'}, {'l', 'L'}, {'j', 'J'}, {'\'', '"'}, {'k', 'K'}, {';', ':'},
    {'\\', '|'}, {',', '<'}, {'/', '?'}, {'n', 'N'}, {'m', 'M'}, {'.', '>'}, {'\t', '\t'},
    {' ', ' '}, {'`', '~'},
}};

char keypad(std::int64_t code) {
  switch (code) {
    case 65: return '.';
    case 67: return '*';
    case 69: return '+';
    case 75: return '/';
    case 76: return 0x03;  // Enter
    case 78: return '-';
    case 81: return '=';
    case 82: return '0';
    case 83: return '1';
    case 84: return '2';
    case 85: return '3';
    case 86: return '4';
    case 87: return '5';
    case 88: return '6';
    case 89: return '7';
    case 91: return '8';
    case 92: return '9';
    default: return 0;
  }
}

}  // namespace

std::optional<std::u16string> UsKeyboardLayout::translate(std::int64_t keyCode, bool shift,
                                                           bool capsLock) const {
  if (keyCode >= 0 && keyCode < static_cast<std::int64_t>(mainBlock.size())) {
    const KeyText& k = mainBlock[static_cast<std::size_t>(keyCode)];
    // A zero entry marks a code with no key, which yields nothing.
    if (k.plain == 0) return std::nullopt;
    bool letter = k.plain >= 'a' && k.plain <= 'z';
    // Caps Lock raises only letters, and Shift gives the shifted form either way. With Caps Lock
    // alone, code 0 gives 'A' but code 18 still gives '1'; with both held, code 0 is still 'A'.
    char c = (shift || (capsLock && letter)) ? k.shifted : k.plain;
    return std::u16string(1, static_cast<char16_t>(c));
  }
  switch (keyCode) {
    case 51: return std::u16string(1, u'\x08');  // Delete
    case 53: return std::u16string(1, u'\x1b');  // Escape
    case 117: return std::u16string(1, u'\x7f');  // forward delete
    default: break;
  }
  // keypad returns 0 for codes it does not know, which ends the chain in nullopt.
  if (char c = keypad(keyCode)) return std::u16string(1, static_cast<char16_t>(c));
  return std::nullopt;
}

}  // namespace orlune::platform
