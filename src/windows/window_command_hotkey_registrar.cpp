#include "windows/window_command_hotkey_registrar.h"

#include <utility>
#include <vector>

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
  // Without a handler no press would reach a command, and the event tap serves
  // these shortcuts only while they are not registered.
  if (!handler_) {
    unregisterAll();
    return;
  }
  std::vector<std::pair<WindowCommand, std::optional<SystemHotKey>>> wanted;
  for (WindowCommand command : WindowCommand::allCases())
    wanted.emplace_back(command, systemHotKey(command.shortcut()));
  auto same = [](const SystemHotKey& a, const SystemHotKey& b) {
    return a.keyCode == b.keyCode && a.modifiers == b.modifiers;
  };
  // Registrations whose shortcut changed or went are let go first: two commands may
  // swap shortcuts.
  for (const auto& [command, key] : wanted) {
    auto it = registrations_.find(command.hotKeyID());
    if (it == registrations_.end() || (key && same(it->second.key, *key))) continue;
    hotKeys_->unregisterHotKey(it->second.ref);
    registrations_.erase(it);
  }
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const auto& [command, key] = wanted[i];
    const std::uint32_t number = command.hotKeyID();
    if (!key || registrations_.count(number)) continue;
    // A later command holding this shortcut gives it up: the earlier one keeps it, as
    // when every command registers afresh in table order.
    for (std::size_t j = i + 1; j < wanted.size(); ++j) {
      auto later = registrations_.find(wanted[j].first.hotKeyID());
      if (later == registrations_.end() || !same(later->second.key, *key)) continue;
      hotKeys_->unregisterHotKey(later->second.ref);
      registrations_.erase(later);
    }
    if (auto ref = hotKeys_->registerHotKey(key->keyCode, key->modifiers, {signature, number}))
      registrations_.insert_or_assign(number, Registration{*ref, command, *key});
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
