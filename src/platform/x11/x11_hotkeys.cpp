#include "platform/x11/x11_hotkeys.h"

#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

#include "platform/dispatch.h"
#include "platform/x11/x11_keys.h"

namespace orlune::platform::x11 {

X11HotKeys::X11HotKeys(X11Connection& connection, Dispatch& dispatch)
    : connection_(connection), dispatch_(dispatch) {
  keys_ = connection_.onKey(
      [this](const xcb_key_press_event_t& event, bool press) { return takeKey(event, press); });
  mapping_ = connection_.onKeyboardMapping([this] { lockVariants_.reset(); });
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

std::optional<HotKeyRef> X11HotKeys::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                    HotKeyIdentifier id) {
  const std::uint16_t mask = xModifiersFromHotKeyMask(modifiers);
  if (mask == 0) return std::nullopt;
  auto key = xKeyCode(connection_.keySymbols(), keyCode);
  if (!key) return std::nullopt;
  // The server lets a client grab its own chord twice; the service must not.
  for (const auto& [ref, grab] : grabs_)
    if (grab.key == *key && grab.modifiers == mask) return std::nullopt;

  // Every variant is asked for before any answer is awaited; one refusal undoes all.
  std::vector<std::uint16_t> variants = lockVariants();
  std::vector<xcb_void_cookie_t> cookies;
  for (std::uint16_t lock : variants) {
    cookies.push_back(xcb_grab_key_checked(connection_.xcb(), 0, connection_.root(),
                                           static_cast<std::uint16_t>(mask | lock), *key,
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  }
  bool refused = false;
  for (auto cookie : cookies) refused = !connection_.check(cookie) || refused;
  if (refused) {
    // The server releases only this client's grabs: another client's stay its own.
    ungrab(Grab{*key, mask, id});
    connection_.flush();
    return std::nullopt;
  }
  HotKeyRef ref = nextRef_++;
  grabs_.emplace(ref, Grab{*key, mask, id});
  return ref;
}

void X11HotKeys::ungrab(const Grab& grab) {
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
}

bool X11HotKeys::takeKey(const xcb_key_press_event_t& event, bool press) {
  const std::uint16_t held = event.state & shortcutModifierMask;
  std::optional<HotKeyIdentifier> id;
  bool ours = false;
  for (const auto& [ref, grab] : grabs_) {
    if (grab.key != event.detail) continue;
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
