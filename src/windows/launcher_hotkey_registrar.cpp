/*
 * Keeps at most one system hot key registered for the launcher shortcut and calls perform when it
 * is pressed. The constructor installs a handler only when the platform has a hot-key service.
 * reconcile replaces any earlier registration with the shortcut in the settings, and the
 * destructor undoes both. registeredShortcut_ remembers what was registered, so isRegistered can
 * compare it with the settings.
 */
#include "windows/launcher_hotkey_registrar.h"

#include "platform/services.h"
#include "windows/system_hotkey.h"

namespace orlune::windows {

LauncherHotKeyRegistrar::LauncherHotKeyRegistrar(std::function<void()> perform)
    : hotKeys_(platform::services().hotKeys), perform_(std::move(perform)) {
  if (hotKeys_) {
    handler_ = hotKeys_->installHandler(
        [this](platform::HotKeyIdentifier id) { return handleHotKey(id); });
  }
}

LauncherHotKeyRegistrar::~LauncherHotKeyRegistrar() {
  unregister();
  // The handler captures this, so it must go before the object does.
  if (handler_) hotKeys_->removeHandler(*handler_);
}

void LauncherHotKeyRegistrar::reconcile() {
  input::LauncherHotKey current = input::LauncherHotKey::current();
  if (registration_ && registeredShortcut_ == current) return;
  unregister();
  if (!handler_) return;
  auto key = systemHotKey(current);
  if (!key) return;
  registration_ = hotKeys_->registerHotKey(key->keyCode, key->modifiers, {signature, hotKeyNumber});
  if (registration_) registeredShortcut_ = current;
}

bool LauncherHotKeyRegistrar::isRegistered() const {
  return registration_ && registeredShortcut_ == input::LauncherHotKey::current();
}

void LauncherHotKeyRegistrar::unregister() {
  if (registration_) hotKeys_->unregisterHotKey(*registration_);
  registration_.reset();
  registeredShortcut_.reset();
}

bool LauncherHotKeyRegistrar::handleHotKey(platform::HotKeyIdentifier id) {
  if (id.signature != signature || id.number != hotKeyNumber) return false;
  if (perform_) perform_();
  return true;
}

}  // namespace orlune::windows
