#pragma once
// What the system hot-key service is given for a shortcut, shared by both registrars.

#include <cstdint>
#include <optional>

#include "input/launcher_hotkey.h"

namespace orlune::windows {

struct SystemHotKey {
  std::uint32_t keyCode = 0;
  std::uint32_t modifiers = 0;  // the service's mask
};

// The registration for a shortcut, or absent when it must not be registered: an
// invalid shortcut or a bare modifier key, a key code the service cannot take, or a
// shortcut without Command, Option, Control or Shift, which would take a plain key
// away from every application.
std::optional<SystemHotKey> systemHotKey(const input::LauncherHotKey& shortcut);

}  // namespace orlune::windows
