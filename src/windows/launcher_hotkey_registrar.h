#pragma once
// Registers the launcher shortcut as a system hot key, so it fires even where the
// event taps cannot see it. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>

#include "input/launcher_hotkey.h"
#include "platform/hotkeys.h"

namespace orlune::windows {

class LauncherHotKeyRegistrar {
 public:
  static constexpr std::uint32_t signature = platform::fourCharCode("orll");
  static constexpr std::uint32_t hotKeyNumber = 1;

  // Installs the press handler; nothing is registered before the first reconcile.
  explicit LauncherHotKeyRegistrar(std::function<void()> perform);
  ~LauncherHotKeyRegistrar();
  LauncherHotKeyRegistrar(const LauncherHotKeyRegistrar&) = delete;
  LauncherHotKeyRegistrar& operator=(const LauncherHotKeyRegistrar&) = delete;

  // Makes the registration agree with the launcher shortcut in the settings; an
  // unchanged registered shortcut is left alone.
  void reconcile();
  // Whether the shortcut in the settings, as read now, is the one registered.
  bool isRegistered() const;

 private:
  void unregister();
  bool handleHotKey(platform::HotKeyIdentifier id);

  platform::HotKeys* hotKeys_;
  std::function<void()> perform_;
  std::optional<platform::HotKeyHandlerRef> handler_;
  std::optional<platform::HotKeyRef> registration_;
  std::optional<input::LauncherHotKey> registeredShortcut_;
};

}  // namespace orlune::windows
