// The launcher shortcut, read from a settings file whatever kinds its two values have:
// reading it holds, its system hot key is registered exactly when it has one, and
// storing what was read reads back the same.

#include "input/launcher_hotkey.h"
#include "platform/linux/file_defaults.h"
#include "support/fuzz_support.h"
#include "windows/launcher_hotkey_registrar.h"
#include "windows/system_hotkey.h"

using namespace orlune;
using input::LauncherHotKey;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto values = platform::linux_platform::decodeDefaults(fuzz::textOf(data, size));
  if (!values) return 0;
  fuzz::desktop();
  static windows::LauncherHotKeyRegistrar registrar([] {});
  fuzz::replaceStoredSettings(*values);

  LauncherHotKey shortcut = LauncherHotKey::current();
  fuzz::require(shortcut.modifiers == input::maskedModifiers(shortcut.modifiers),
                "the shortcut reads with device-independent modifiers only");
  (void)shortcut.displayString();
  if (shortcut.matches(shortcut.keyCode, shortcut.modifiers))
    fuzz::require(shortcut.isValid() && !shortcut.isBareModifier(), "only a key shortcut matches");

  registrar.reconcile();
  fuzz::require(registrar.isRegistered() == windows::systemHotKey(shortcut).has_value(),
                "the hot key is registered exactly when the shortcut has one");

  shortcut.save();
  fuzz::require(LauncherHotKey::current() == shortcut, "a stored shortcut reads back the same");
  return 0;
}
