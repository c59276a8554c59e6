#include "platform/x11/x11_hotkeys.h"

#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/dispatch.h"
#include "platform/notifications.h"
#include "platform/services.h"
#include "platform/x11/x11_keys.h"

namespace orlune::platform::x11 {
namespace {

// Told on the main thread; nothing is told while the program comes down.
void tellHeldChordsChanged() {
  if (auto* center = services().notifications) center->post(heldChordsDidChangeNotification);
}

}  // namespace
namespace {

EventFlags flagsFromHotKeyMask(std::uint32_t mask) {
  EventFlags flags = 0;
  if (mask & hotkey_modifier::command) flags |= eventflags::command;
  if (mask & hotkey_modifier::option) flags |= eventflags::option;
  if (mask & hotkey_modifier::control) flags |= eventflags::control;
  if (mask & hotkey_modifier::shift) flags |= eventflags::shift;
  return flags;
}

}  // namespace

X11HotKeys::X11HotKeys(X11Connection& connection, Dispatch& dispatch)
    : connection_(connection),
      dispatch_(dispatch),
      retry_(connection, dispatch, [this] { retryHeld(); }) {
  keys_ = connection_.onKey(
      [this](const xcb_key_press_event_t& event, bool press) { return takeKey(event, press); });
  mapping_ = connection_.onKeyboardMapping([this] {
    // A new layout comes with several notices: the grabs move once, after them.
    if (std::exchange(remapQueued_, true)) return;
    dispatch_.async([this, alive = std::weak_ptr<bool>(alive_)] {
      if (alive.expired()) return;
      remapQueued_ = false;
      keyboardMappingChanged();
    });
  });
}

X11HotKeys::~X11HotKeys() {
  *alive_ = false;
  for (const auto& [ref, grab] : grabs_) ungrab(grab);
  connection_.flush();
}

std::optional<HotKeyHandlerRef> X11HotKeys::installHandler(Handler handler) {
  if (!handler) return std::nullopt;
  HotKeyHandlerRef ref = nextRef_++;
  handlers_.emplace_back(ref, std::make_shared<Handler>(std::move(handler)));
  return ref;
}

void X11HotKeys::removeHandler(HotKeyHandlerRef handler) {
  std::erase_if(handlers_, [handler](const auto& h) { return h.first == handler; });
}

std::vector<std::uint16_t> X11HotKeys::lockVariants() {
  if (lockVariants_) return *lockVariants_;
  // Num Lock sits on whichever modifier the keyboard put it.
  std::uint16_t numLock = 0;
  xcb_keycode_t* numLockKeys = xcb_key_symbols_get_keycode(connection_.keySymbols(), XK_Num_Lock);
  xcb_get_modifier_mapping_reply_t* mapping = xcb_get_modifier_mapping_reply(
      connection_.xcb(), xcb_get_modifier_mapping(connection_.xcb()), nullptr);
  if (numLockKeys && mapping) {
    const xcb_keycode_t* table = xcb_get_modifier_mapping_keycodes(mapping);
    const int perModifier = mapping->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8 && !numLock; ++modifier) {
      for (int i = 0; i < perModifier; ++i) {
        xcb_keycode_t key = table[modifier * perModifier + i];
        for (const xcb_keycode_t* k = numLockKeys; key && *k != XCB_NO_SYMBOL; ++k)
          if (*k == key) numLock = static_cast<std::uint16_t>(1u << modifier);
      }
    }
  }
  std::free(numLockKeys);
  std::free(mapping);
  std::vector<std::uint16_t> variants{0, XCB_MOD_MASK_LOCK};
  if (numLock) {
    variants.push_back(numLock);
    variants.push_back(static_cast<std::uint16_t>(numLock | XCB_MOD_MASK_LOCK));
  }
  lockVariants_ = variants;
  return variants;
}

std::uint8_t X11HotKeys::grab(xcb_keycode_t key, std::uint16_t modifiers) {
  xcb_connection_t* c = connection_.xcb();
  // Every variant is asked for before any answer is awaited; one refusal undoes all.
  const std::vector<std::uint16_t> variants = lockVariants();
  std::vector<xcb_void_cookie_t> cookies;
  for (std::uint16_t lock : variants) {
    cookies.push_back(xcb_grab_key_checked(c, 0, connection_.root(),
                                           static_cast<std::uint16_t>(modifiers | lock), key,
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  }
  std::uint8_t refusal = 0;
  for (auto cookie : cookies) {
    if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
      refusal = error->error_code;
      std::free(error);
    }
  }
  if (refusal) {
    // The server releases only this client's grabs: another client's stay its own.
    ungrab(Grab{0, modifiers, {}, key, true});
    connection_.flush();
  }
  return refusal;
}

std::optional<HotKeyRef> X11HotKeys::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                    HotKeyIdentifier id) {
  const std::uint16_t mask = xModifiersFromHotKeyMask(modifiers);
  if (mask == 0) return std::nullopt;
  auto key = xKeyCode(connection_.keySymbols(), keyCode);
  if (!key) return std::nullopt;
  // The server lets a client grab its own chord twice; the service must not.
  for (const auto& [ref, grab] : grabs_)
    if (grab.keyCode == keyCode && grab.modifiers == mask) return std::nullopt;

  const std::uint8_t refusal = grab(*key, mask);
  if (refusal && refusal != XCB_ACCESS) return std::nullopt;
  HotKeyRef ref = nextRef_++;
  grabs_.emplace(ref, Grab{keyCode, mask, id, *key, refusal == 0});
  if (refusal) {
    retry_.setWaiting(true);
    if (onHeldElsewhere) onHeldElsewhere(keyCode, flagsFromHotKeyMask(modifiers));
  }
  tellHeldChordsChanged();
  return ref;
}

void X11HotKeys::ungrab(const Grab& grab) {
  if (!grab.grabbed) return;
  for (std::uint16_t lock : lockVariants()) {
    connection_.sendWithoutWaiting(
        xcb_ungrab_key(connection_.xcb(), grab.key, connection_.root(),
                       static_cast<std::uint16_t>(grab.modifiers | lock)));
  }
}

void X11HotKeys::unregisterHotKey(HotKeyRef hotKey) {
  auto it = grabs_.find(hotKey);
  if (it == grabs_.end()) return;
  ungrab(it->second);
  grabs_.erase(it);
  connection_.flush();
  retry_.setWaiting(std::any_of(grabs_.begin(), grabs_.end(),
                                [](const auto& entry) { return !entry.second.grabbed; }));
}

bool X11HotKeys::isHeldElsewhere(std::uint32_t keyCode, std::uint32_t modifiers) {
  const std::uint16_t mask = xModifiersFromHotKeyMask(modifiers);
  if (mask == 0) return false;
  for (const auto& [ref, grab] : grabs_)
    if (grab.keyCode == keyCode && grab.modifiers == mask) return !grab.grabbed;
  auto key = xKeyCode(connection_.keySymbols(), keyCode);
  if (!key) return false;
  // Asked as a client of its own, whose grabs end with it: a grab of this program's
  // connection is never undone by the question.
  xcb_connection_t* probe = xcb_connect(nullptr, nullptr);
  bool held = false;
  if (!xcb_connection_has_error(probe)) {
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(probe));
    for (int i = 0; i < connection_.screenNumber() && screen.rem; ++i) xcb_screen_next(&screen);
    const xcb_window_t root = screen.rem ? screen.data->root : connection_.root();
    std::vector<xcb_void_cookie_t> cookies;
    for (std::uint16_t lock : lockVariants())
      cookies.push_back(xcb_grab_key_checked(probe, 0, root,
                                             static_cast<std::uint16_t>(mask | lock), *key,
                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    for (auto cookie : cookies) {
      if (xcb_generic_error_t* error = xcb_request_check(probe, cookie)) {
        held = held || error->error_code == XCB_ACCESS;
        std::free(error);
      }
    }
  }
  xcb_disconnect(probe);
  return held;
}

void X11HotKeys::retryHeld() {
  bool waiting = false, taken = false;
  for (auto& [ref, grab] : grabs_) {
    if (grab.grabbed || grab.key == 0) continue;
    grab.grabbed = this->grab(grab.key, grab.modifiers) == 0;
    waiting = waiting || !grab.grabbed;
    taken = taken || grab.grabbed;
  }
  retry_.setWaiting(waiting);
  if (taken) tellHeldChordsChanged();
}

void X11HotKeys::keyboardMappingChanged() {
  const std::vector<std::uint16_t> before = lockVariants();
  lockVariants_.reset();
  const bool sameLocks = lockVariants() == before;
  // Every grab that moves is let go before any is made: two chords may swap keys.
  std::vector<Grab*> moving;
  for (auto& [ref, grab] : grabs_) {
    const xcb_keycode_t key = xKeyCode(connection_.keySymbols(), grab.keyCode).value_or(0);
    if (grab.grabbed && key == grab.key && sameLocks) continue;
    if (!grab.grabbed && grab.key != 0) {
      // Another program holds it, and grabs its own anew on this same notice: asked now,
      // the chord could be taken in the moment between its letting go and grabbing again.
      // It is asked again with the other held chords.
      grab.key = key;
      continue;
    }
    if (grab.grabbed) {
      for (std::uint16_t lock : before)
        connection_.sendWithoutWaiting(
            xcb_ungrab_key(connection_.xcb(), grab.key, connection_.root(),
                           static_cast<std::uint16_t>(grab.modifiers | lock)));
    }
    grab.key = key;
    grab.grabbed = false;
    moving.push_back(&grab);
  }
  for (Grab* grab : moving)
    grab->grabbed = grab->key != 0 && this->grab(grab->key, grab->modifiers) == 0;
  connection_.flush();
  if (!moving.empty()) tellHeldChordsChanged();
  retry_.setWaiting(std::any_of(grabs_.begin(), grabs_.end(), [](const auto& entry) {
    return entry.second.key != 0 && !entry.second.grabbed;
  }));
}

bool X11HotKeys::takeKey(const xcb_key_press_event_t& event, bool press) {
  const std::uint16_t held = event.state & shortcutModifierMask;
  std::optional<HotKeyIdentifier> id;
  bool ours = false;
  for (const auto& [ref, grab] : grabs_) {
    if (!grab.grabbed || grab.key != event.detail) continue;
    ours = true;
    if (grab.modifiers == held) id = grab.id;
  }
  if (!press || !id) return ours;
  // The handlers run on the next turn of the main queue, outside the event filter;
  // the most recently installed first, until one handles the press.
  dispatch_.async([this, alive = std::weak_ptr<bool>(alive_), id = *id] {
    if (alive.expired()) return;
    std::vector<std::shared_ptr<Handler>> handlers;
    for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) handlers.push_back(it->second);
    for (const auto& handler : handlers)
      if ((*handler)(id)) break;
  });
  return true;
}

}  // namespace orlune::platform::x11
