/*
 * Turns a launcher shortcut into the service's key code and modifier mask, refusing shortcuts that
 * the service cannot take or that have no modifier.
 */
#include "windows/system_hotkey.h"

#include <limits>

#include "platform/hotkeys.h"

namespace orlune::windows {

std::optional<SystemHotKey> systemHotKey(const input::LauncherHotKey& shortcut) {
  if (!shortcut.isValid() || shortcut.isBareModifier()) return std::nullopt;
  if (shortcut.keyCode < 0 || shortcut.keyCode > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  std::uint32_t modifiers = platform::hotKeyModifiers(shortcut.modifiers);
  if (modifiers == 0) return std::nullopt;
  return SystemHotKey{static_cast<std::uint32_t>(shortcut.keyCode), modifiers};
}

}  // namespace orlune::windows
