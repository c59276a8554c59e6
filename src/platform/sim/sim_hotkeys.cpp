/*
 * Simulates a system hot-key service. Registration refuses a key and modifiers pair that is
 * already registered. takeKeyPress matches a key-down against the registrations and queues
 * deliver, which runs the installed handlers newest first. State changes happen under the mutex,
 * while onEffect, handlers and notifications run after it is released, so they may call back into
 * this object.
 */
#include "platform/sim/sim_hotkeys.h"

#include <algorithm>
#include <cstdio>

#include "platform/notifications.h"
#include "platform/services.h"
#include "platform/sim/sim_dispatch.h"

namespace orlune::platform::sim {
namespace {

std::string idText(HotKeyIdentifier id) {
  std::string signature;
  // Turns the signature's four bytes, high byte first, into characters and then appends the
  // number, giving text such as "abcd 3".
  for (int shift = 24; shift >= 0; shift -= 8) signature += static_cast<char>(id.signature >> shift);
  return signature + " " + std::to_string(id.number);
}

std::string keyText(std::uint32_t keyCode, std::uint32_t modifiers) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%X", modifiers);
  return "key " + std::to_string(keyCode) + " modifiers " + hex;
}

}  // namespace

std::optional<HotKeyHandlerRef> SimHotKeys::installHandler(Handler handler) {
  std::lock_guard lock(mutex_);
  if (failHandlerInstallation || !handler) return std::nullopt;
  // Handler refs and hot-key refs draw from one counter, so no two refs of either kind are equal.
  HotKeyHandlerRef ref = nextRef_++;
  // Handlers are held by shared_ptr so that deliver can call its copies after unlocking, even if
  // removeHandler drops the entry in the meantime.
  handlers_.emplace_back(ref, std::make_shared<Handler>(std::move(handler)));
  return ref;
}

void SimHotKeys::removeHandler(HotKeyHandlerRef handler) {
  std::lock_guard lock(mutex_);
  std::erase_if(handlers_, [handler](const auto& h) { return h.first == handler; });
}

std::optional<HotKeyRef> SimHotKeys::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                    HotKeyIdentifier id) {
  std::optional<HotKeyRef> ref;
  {
    std::lock_guard lock(mutex_);
    // Refused attempts count too; a chord marked with setHeldElsewhere does not block registration
    // here.
    ++systemCalls_;
    bool taken = std::any_of(registrations_.begin(), registrations_.end(), [&](const auto& r) {
      return r.keyCode == keyCode && r.modifiers == modifiers;
    });
    if (!taken) {
      ref = nextRef_++;
      registrations_.push_back({*ref, keyCode, modifiers, id});
    }
  }
  if (onEffect)
    onEffect("hot key " + idText(id) + (ref ? " registered: " : " refused: ") +
             keyText(keyCode, modifiers) + (ref ? "" : " is taken"));
  return ref;
}

void SimHotKeys::unregisterHotKey(HotKeyRef hotKey) {
  std::optional<HotKeyIdentifier> removed;
  {
    std::lock_guard lock(mutex_);
    ++systemCalls_;
    // Keeps the identifier before erasing so the effect line can name it; an unknown ref erases
    // nothing and reports nothing, but still counts as a call.
    for (const auto& r : registrations_)
      if (r.ref == hotKey) removed = r.id;
    std::erase_if(registrations_, [hotKey](const auto& r) { return r.ref == hotKey; });
  }
  if (removed && onEffect) onEffect("hot key " + idText(*removed) + " removed");
}

bool SimHotKeys::takeKeyPress(std::int64_t keyCode, std::uint64_t cgFlags) {
  std::optional<HotKeyIdentifier> id;
  {
    std::lock_guard lock(mutex_);
    // Converts the event flags to hot-key modifier bits so they compare with the registered ones;
    // since duplicates are refused, at most one registration matches.
    std::uint32_t modifiers = hotKeyModifiers(cgFlags);
    for (const auto& r : registrations_) {
      if (static_cast<std::int64_t>(r.keyCode) == keyCode && r.modifiers == modifiers) id = r.id;
    }
  }
  if (!id) return false;
  dispatch_.async([this, id = *id] { deliver(id); });
  return true;
}

bool SimHotKeys::deliver(HotKeyIdentifier id) {
  std::vector<std::shared_ptr<Handler>> handlers;
  {
    std::lock_guard lock(mutex_);
    // Copies the handler list newest first under the lock, then calls the handlers outside it,
    // stopping at the first one that returns true.
    for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) handlers.push_back(it->second);
  }
  bool handled = false;
  for (const auto& h : handlers) {
    if ((*h)(id)) {
      handled = true;
      break;
    }
  }
  if (onEffect) onEffect("hot key " + idText(id) + (handled ? " handled" : " not handled"));
  return handled;
}

std::vector<SimHotKeys::Registration> SimHotKeys::registrations() const {
  std::lock_guard lock(mutex_);
  return registrations_;
}

std::optional<SimHotKeys::Registration> SimHotKeys::registration(HotKeyIdentifier id) const {
  std::lock_guard lock(mutex_);
  for (const auto& r : registrations_)
    if (r.id == id) return r;
  return std::nullopt;
}

std::size_t SimHotKeys::handlerCount() const {
  std::lock_guard lock(mutex_);
  return handlers_.size();
}

int SimHotKeys::systemCalls() const {
  std::lock_guard lock(mutex_);
  return systemCalls_;
}

bool SimHotKeys::isHeldElsewhere(std::uint32_t keyCode, std::uint32_t modifiers) {
  std::lock_guard lock(mutex_);
  return heldElsewhere_.contains({keyCode, modifiers});
}

void SimHotKeys::setHeldElsewhere(std::uint32_t keyCode, std::uint32_t modifiers, bool held) {
  {
    std::lock_guard lock(mutex_);
    if (held)
      heldElsewhere_.insert({keyCode, modifiers});
    else
      heldElsewhere_.erase({keyCode, modifiers});
  }
  // Posts even when the set did not change.
  notifications().post(heldChordsDidChangeNotification);
}

}  // namespace orlune::platform::sim
