#pragma once
// Registers the window commands' shortcuts as system hot keys. A reconcile leaves a
// registration whose shortcut is unchanged alone (it runs after every settings write,
// a switch's recents included) and makes the rest agree with the settings, an earlier
// command keeping a shortcut it shares with a later one. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "platform/hotkeys.h"
#include "windows/system_hotkey.h"
#include "windows/window_command.h"

namespace orlune::windows {

class WindowCommandHotKeyRegistrar {
 public:
  static constexpr std::uint32_t signature = platform::fourCharCode("orlw");

  // Installs the press handler; nothing is registered before the first reconcile.
  explicit WindowCommandHotKeyRegistrar(std::function<void(WindowCommand)> perform);
  ~WindowCommandHotKeyRegistrar();
  WindowCommandHotKeyRegistrar(const WindowCommandHotKeyRegistrar&) = delete;
  WindowCommandHotKeyRegistrar& operator=(const WindowCommandHotKeyRegistrar&) = delete;

  void reconcile();
  // Whether the system holds this command's shortcut for it.
  bool isRegistered(WindowCommand command) const;

 private:
  struct Registration {
    platform::HotKeyRef ref;
    WindowCommand command;
    SystemHotKey key;
  };
  void unregisterAll();
  bool handleHotKey(platform::HotKeyIdentifier id);

  platform::HotKeys* hotKeys_;
  std::function<void(WindowCommand)> perform_;
  std::optional<platform::HotKeyHandlerRef> handler_;
  std::map<std::uint32_t, Registration> registrations_;
};

}  // namespace orlune::windows
