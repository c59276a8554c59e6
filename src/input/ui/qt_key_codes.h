#pragma once
// Qt's key events in the program's own terms: virtual key codes and modifier flags.
// Ctrl stands for Command and Meta for Control, as everywhere the program meets Qt.

#include <cstdint>
#include <optional>

#include <Qt>

#include "input/key_codes.h"

class QKeyEvent;

namespace orlune::input::ui {

struct QtKey {
  std::int64_t keyCode = 0;
  ModifierFlags flags = 0;
};

// The event's key and modifiers; absent for keys that have no virtual key code.
std::optional<QtKey> translateKeyEvent(const QKeyEvent& event);
ModifierFlags modifierFlagsFromQt(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers qtModifiersFromFlags(ModifierFlags flags);
// The Qt key that a virtual key code stands for (Qt::Key_unknown when none).
Qt::Key qtKeyForKeyCode(std::int64_t keyCode);
// The side-specific modifier key (54 to 63) of a modifier key event; absent otherwise.
std::optional<std::int64_t> modifierKeyCode(const QKeyEvent& event);

// Shortcuts for the whole desktop take Super as Command, as the desktop's hot keys and
// taps read them, and Ctrl as Control; these turn the program's own terms above into
// those (each is its own inverse).
ModifierFlags desktopChordFlags(ModifierFlags flags);
std::int64_t desktopChordKeyCode(std::int64_t keyCode);

}  // namespace orlune::input::ui
