#include "windows/window_command_hotkey_registrar.h"

#include "platform/services.h"
#include "windows/system_hotkey.h"

namespace orlune::windows {

WindowCommandHotKeyRegistrar::WindowCommandHotKeyRegistrar(
    std::function<void(WindowCommand)> perform)
    : hotKeys_(platform::services().hotKeys), perform_(std::move(perform)) {
  if (hotKeys_) {
    handler_ = hotKeys_->installHandler(
        [this](platform::HotKeyIdentifier id) { return handleHotKey(id); });
  }
}

WindowCommandHotKeyRegistrar::~WindowCommandHotKeyRegistrar() {
  unregisterAll();
  if (handler_) hotKeys_->removeHandler(*handler_);
}

void WindowCommandHotKeyRegistrar::reconcile() {
  unregisterAll();
  // Without a handler no press would reach a command, and the event tap serves
  // these shortcuts only while they are not registered.
  if (!handler_) return;
  for (WindowCommand command : WindowCommand::allCases()) {
    auto key = systemHotKey(command.shortcut());
    if (!key) continue;
    std::uint32_t number = command.hotKeyID();
    if (auto ref = hotKeys_->registerHotKey(key->keyCode, key->modifiers, {signature, number})) {
      registrations_.insert_or_assign(number, Registration{*ref, command});
    }
  }
}

bool WindowCommandHotKeyRegistrar::isRegistered(WindowCommand command) const {
  auto it = registrations_.find(command.hotKeyID());
  return it != registrations_.end() && it->second.command == command;
}

void WindowCommandHotKeyRegistrar::unregisterAll() {
  for (const auto& [number, registration] : registrations_) {
    hotKeys_->unregisterHotKey(registration.ref);
  }
  registrations_.clear();
}

bool WindowCommandHotKeyRegistrar::handleHotKey(platform::HotKeyIdentifier id) {
  if (id.signature != signature) return false;
  auto it = registrations_.find(id.number);
  if (it == registrations_.end()) return false;
  WindowCommand command = it->second.command;
  if (perform_) perform_(command);
  return true;
}

}  // namespace orlune::windows
