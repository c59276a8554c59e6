/*
 * Translates between Qt key events and the program's virtual key codes and modifier flags, in both
 * directions. Ordinary keys go through a fixed table after shifted symbols are folded back to
 * their unshifted keys. Modifier keys are told apart by side from the native key symbol. The Qt
 * modifier mapping reads Ctrl as Command and Meta as Control, and the desktop-chord helpers swap
 * Command and Control again for shortcuts meant for the whole desktop.
 */
#include "input/ui/qt_key_codes.h"

#include <QKeyEvent>
#include <utility>

namespace orlune::input::ui {
namespace {

// Virtual key codes of the main block and the named keys, by their unshifted Qt key.
constexpr std::pair<int, std::int64_t> keyTable[] = {
    {Qt::Key_A, 0},          {Qt::Key_S, 1},          {Qt::Key_D, 2},
    {Qt::Key_F, 3},          {Qt::Key_H, 4},          {Qt::Key_G, 5},
    {Qt::Key_Z, 6},          {Qt::Key_X, 7},          {Qt::Key_C, 8},
    {Qt::Key_V, 9},          {Qt::Key_B, 11},         {Qt::Key_Q, 12},
    {Qt::Key_W, 13},         {Qt::Key_E, 14},         {Qt::Key_R, 15},
    {Qt::Key_Y, 16},         {Qt::Key_T, 17},         {Qt::Key_1, 18},
    {Qt::Key_2, 19},         {Qt::Key_3, 20},         {Qt::Key_4, 21},
    {Qt::Key_6, 22},         {Qt::Key_5, 23},         {Qt::Key_Equal, 24},
    {Qt::Key_9, 25},         {Qt::Key_7, 26},         {Qt::Key_Minus, 27},
    {Qt::Key_8, 28},         {Qt::Key_0, 29},         {Qt::Key_BracketRight, 30},
    {Qt::Key_O, 31},         {Qt::Key_U, 32},         {Qt::Key_BracketLeft, 33},
    {Qt::Key_I, 34},         {Qt::Key_P, 35},         {Qt::Key_Return, 36},
    {Qt::Key_L, 37},         {Qt::Key_J, 38},         {Qt::Key_Apostrophe, 39},
    {Qt::Key_K, 40},         {Qt::Key_Semicolon, 41}, {Qt::Key_Backslash, 42},
    {Qt::Key_Comma, 43},     {Qt::Key_Slash, 44},     {Qt::Key_N, 45},
    {Qt::Key_M, 46},         {Qt::Key_Period, 47},    {Qt::Key_Tab, 48},
    {Qt::Key_Space, 49},     {Qt::Key_QuoteLeft, 50}, {Qt::Key_Backspace, 51},
    {Qt::Key_Escape, 53},    {Qt::Key_Enter, 76},     {Qt::Key_F5, 96},
    {Qt::Key_F6, 97},        {Qt::Key_F7, 98},        {Qt::Key_F3, 99},
    {Qt::Key_F8, 100},       {Qt::Key_F9, 101},       {Qt::Key_F11, 103},
    {Qt::Key_F10, 109},      {Qt::Key_F12, 111},      {Qt::Key_Home, 115},
    {Qt::Key_PageUp, 116},   {Qt::Key_Delete, 117},   {Qt::Key_F4, 118},
    {Qt::Key_End, 119},      {Qt::Key_F2, 120},       {Qt::Key_PageDown, 121},
    {Qt::Key_F1, 122},       {Qt::Key_Left, 123},     {Qt::Key_Right, 124},
    {Qt::Key_Down, 125},     {Qt::Key_Up, 126},
};

// Shifted symbols come as their own Qt keys; they are the same physical keys.
int unshifted(int key) {
  // Shift+1 arrives as Key_Exclam. Mapping it to Key_1 lets the table give it the same code as the
  // plain 1 key, while Shift stays in the modifiers. Backtab, which Qt sends for Shift+Tab, folds
  // to Tab the same way.
  switch (key) {
    case Qt::Key_Exclam: return Qt::Key_1;
    case Qt::Key_At: return Qt::Key_2;
    case Qt::Key_NumberSign: return Qt::Key_3;
    case Qt::Key_Dollar: return Qt::Key_4;
    case Qt::Key_Percent: return Qt::Key_5;
    case Qt::Key_AsciiCircum: return Qt::Key_6;
    case Qt::Key_Ampersand: return Qt::Key_7;
    case Qt::Key_Asterisk: return Qt::Key_8;
    case Qt::Key_ParenLeft: return Qt::Key_9;
    case Qt::Key_ParenRight: return Qt::Key_0;
    case Qt::Key_Underscore: return Qt::Key_Minus;
    case Qt::Key_Plus: return Qt::Key_Equal;
    case Qt::Key_BraceLeft: return Qt::Key_BracketLeft;
    case Qt::Key_BraceRight: return Qt::Key_BracketRight;
    case Qt::Key_Bar: return Qt::Key_Backslash;
    case Qt::Key_Colon: return Qt::Key_Semicolon;
    case Qt::Key_QuoteDbl: return Qt::Key_Apostrophe;
    case Qt::Key_Less: return Qt::Key_Comma;
    case Qt::Key_Greater: return Qt::Key_Period;
    case Qt::Key_Question: return Qt::Key_Slash;
    case Qt::Key_AsciiTilde: return Qt::Key_QuoteLeft;
    case Qt::Key_Backtab: return Qt::Key_Tab;
    default: return key;
  }
}

// X keysyms of the right-hand modifier keys, as Qt reports them in nativeVirtualKey.
constexpr quint32 keysymShiftR = 0xffe2, keysymControlR = 0xffe4, keysymMetaR = 0xffe8,
                  keysymAltR = 0xffea, keysymSuperR = 0xffec;

}  // namespace

// Each Qt modifier sets one flag: Ctrl becomes command and Meta becomes control. Any other Qt
// modifier is dropped.
ModifierFlags modifierFlagsFromQt(Qt::KeyboardModifiers modifiers) {
  ModifierFlags flags = 0;
  if (modifiers & Qt::ControlModifier) flags |= modifier::command;
  if (modifiers & Qt::AltModifier) flags |= modifier::option;
  if (modifiers & Qt::MetaModifier) flags |= modifier::control;
  if (modifiers & Qt::ShiftModifier) flags |= modifier::shift;
  if (modifiers & Qt::KeypadModifier) flags |= modifier::numericPad;
  return flags;
}

// This is the inverse of modifierFlagsFromQt for the five flags it sets. Other flags, such as
// function, have no Qt counterpart here and are ignored.
Qt::KeyboardModifiers qtModifiersFromFlags(ModifierFlags flags) {
  Qt::KeyboardModifiers modifiers;
  if (flags & modifier::command) modifiers |= Qt::ControlModifier;
  if (flags & modifier::option) modifiers |= Qt::AltModifier;
  if (flags & modifier::control) modifiers |= Qt::MetaModifier;
  if (flags & modifier::shift) modifiers |= Qt::ShiftModifier;
  if (flags & modifier::numericPad) modifiers |= Qt::KeypadModifier;
  return modifiers;
}

// Modifier keys are resolved before the table because the table does not list them. Both sides
// give the same Qt key, so the side is lost, and the function key has no case here.
Qt::Key qtKeyForKeyCode(std::int64_t keyCode) {
  switch (keyCode) {
    case keycode::rightCommand:
    case keycode::leftCommand: return Qt::Key_Control;
    case keycode::leftShift:
    case keycode::rightShift: return Qt::Key_Shift;
    case keycode::leftOption:
    case keycode::rightOption: return Qt::Key_Alt;
    case keycode::leftControl:
    case keycode::rightControl: return Qt::Key_Meta;
    default: break;
  }
  // Other codes are found by a linear search, and the first entry whose code matches wins.
  for (const auto& [key, code] : keyTable) {
    if (code == keyCode) return static_cast<Qt::Key>(key);
  }
  return Qt::Key_unknown;
}

std::optional<std::int64_t> modifierKeyCode(const QKeyEvent& event) {
  // Only a right-hand key symbol marks the right-side key. Any other native value, including the
  // left-hand symbols and 0, counts as left.
  const bool right = [&] {
    switch (event.nativeVirtualKey()) {
      case keysymShiftR:
      case keysymControlR:
      case keysymMetaR:
      case keysymAltR:
      case keysymSuperR: return true;
      default: return false;
    }
  }();
  switch (event.key()) {
    case Qt::Key_Control: return right ? keycode::rightCommand : keycode::leftCommand;
    case Qt::Key_Shift: return right ? keycode::rightShift : keycode::leftShift;
    case Qt::Key_Alt: return right ? keycode::rightOption : keycode::leftOption;
    // AltGr is always taken as the right Option key, whatever its native symbol.
    case Qt::Key_AltGr: return keycode::rightOption;
    // Meta and both Super keys map to Control codes. Super_R counts as right even when its native
    // symbol is not one of the right-hand ones.
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
      return right || event.key() == Qt::Key_Super_R ? keycode::rightControl
                                                     : keycode::leftControl;
    default: return std::nullopt;
  }
}

// Modifier keys are checked first, so a Shift press yields its side-specific code instead of
// missing the table. For other keys the event's modifiers are kept unchanged, keypad bit included.
std::optional<QtKey> translateKeyEvent(const QKeyEvent& event) {
  const ModifierFlags flags = modifierFlagsFromQt(event.modifiers());
  if (auto code = modifierKeyCode(event)) return QtKey{*code, flags};
  const int key = unshifted(event.key());
  for (const auto& [qtKey, code] : keyTable) {
    if (qtKey == key) return QtKey{code, flags};
  }
  // Keys that are neither modifiers nor in the table, such as F13, give no value.
  return std::nullopt;
}

// Swaps command and control and keeps every other bit. For example, command plus shift becomes
// control plus shift, and applying the swap twice gives the original word.
ModifierFlags desktopChordFlags(ModifierFlags flags) {
  const ModifierFlags swapped = flags & ~(modifier::command | modifier::control);
  return swapped | ((flags & modifier::command) ? modifier::control : 0) |
         ((flags & modifier::control) ? modifier::command : 0);
}

// Swaps the side-specific Command and Control codes and keeps the side, so left Command becomes
// left Control. Every other code passes through unchanged.
std::int64_t desktopChordKeyCode(std::int64_t keyCode) {
  switch (keyCode) {
    case keycode::leftCommand: return keycode::leftControl;
    case keycode::rightCommand: return keycode::rightControl;
    case keycode::leftControl: return keycode::leftCommand;
    case keycode::rightControl: return keycode::rightCommand;
    default: return keyCode;
  }
}

}  // namespace orlune::input::ui
