// The window commands' stored shortcuts, read from a settings file: every reading of
// them holds, a stored shortcut finds its command, the system hot keys registered are
// those of the readable shortcuts, and storing a command's shortcut again changes no
// command's shortcut.

#include <array>

#include "platform/linux/file_defaults.h"
#include "support/fuzz_support.h"
#include "windows/system_hotkey.h"
#include "windows/window_command.h"
#include "windows/window_command_hotkey_registrar.h"

using namespace orlune;
using input::LauncherHotKey;
using windows::WindowCommand;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto values = platform::linux_platform::decodeDefaults(fuzz::textOf(data, size));
  if (!values) return 0;
  fuzz::desktop();
  static windows::WindowCommandHotKeyRegistrar registrar([](WindowCommand) {});
  fuzz::replaceStoredSettings(*values);

  const auto& commands = WindowCommand::allCases();
  std::array<LauncherHotKey, WindowCommand::count> stored;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    stored[i] = commands[i].shortcut();
    fuzz::require(stored[i].modifiers == input::maskedModifiers(stored[i].modifiers),
                  "a stored shortcut reads with device-independent modifiers only");
    (void)stored[i].displayString();
    (void)commands[i].isEnabled();
  }

  // A press of a command's shortcut finds that command or an earlier one with the same.
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const auto& shortcut = stored[i];
    if (!shortcut.matches(shortcut.keyCode, shortcut.modifiers)) continue;
    auto found = WindowCommand::command(shortcut.keyCode, shortcut.modifiers);
    fuzz::require(found && found->value() <= commands[i].value(),
                  "a command's shortcut finds the first command that has it");
    fuzz::require(stored[static_cast<std::size_t>(found->value())] == shortcut,
                  "the command found has that shortcut");
  }

  // The first command with a shortcut the system can take holds it.
  registrar.reconcile();
  for (std::size_t i = 0; i < commands.size(); ++i) {
    auto key = windows::systemHotKey(stored[i]);
    bool earlier = false;
    for (std::size_t j = 0; j < i && key; ++j) {
      auto other = windows::systemHotKey(stored[j]);
      earlier |= other && other->keyCode == key->keyCode && other->modifiers == key->modifiers;
    }
    if (!key) fuzz::require(!registrar.isRegistered(commands[i]), "no hot key without a shortcut");
    if (key && !earlier)
      fuzz::require(registrar.isRegistered(commands[i]), "a usable shortcut is a hot key");
  }

  // Storing what was read: the command keeps it (an invalid one is removed), and no
  // other command's shortcut changes.
  for (std::size_t i = 0; i < commands.size(); ++i) {
    WindowCommand::setShortcut(stored[i], commands[i]);
    if (!stored[i].isValid()) stored[i] = LauncherHotKey{};
    for (std::size_t j = 0; j < commands.size(); ++j)
      fuzz::require(commands[j].shortcut() == stored[j], "storing a read shortcut changes none");
  }
  for (WindowCommand command : commands) {
    bool enabled = command.isEnabled();
    WindowCommand::setEnabled(!enabled, command);
    fuzz::require(command.isEnabled() == !enabled, "a command is switched on or off");
    WindowCommand::setEnabled(enabled, command);
    fuzz::require(command.isEnabled() == enabled, "and back");
  }
  return 0;
}
