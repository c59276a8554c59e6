#include "platform/x11/x11_event_poster.h"

#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/keyboard_layout.h"
#include "platform/x11/x11_keys.h"
#include "platform/x11/x11_terminals.h"

namespace orlune::platform::x11 {
namespace {

constexpr auto rememberFor = std::chrono::seconds(2);
constexpr std::int64_t vKeyCode = 9;
// A terminal's paste: Shift+Insert (Insert is the key in the Help key's place).
constexpr Chord terminalPaste{114, eventflags::shift};

// The test extension's keyboard of the master keyboard this client types on: the
// server names it after its master ("Virtual core keyboard" has "Virtual core XTEST
// keyboard").
std::optional<std::uint16_t> testExtensionKeyboard(xcb_connection_t* c) {
  const xcb_query_extension_reply_t* input = xcb_get_extension_data(c, &xcb_input_id);
  if (!input || !input->present) return std::nullopt;
  xcb_input_xi_get_client_pointer_reply_t* pointer =
      xcb_input_xi_get_client_pointer_reply(c, xcb_input_xi_get_client_pointer(c, XCB_NONE), nullptr);
  const std::uint16_t clientPointer = pointer && pointer->set ? pointer->deviceid : 2;
  std::free(pointer);
  xcb_input_xi_query_device_reply_t* devices =
      xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr);
  if (!devices) return std::nullopt;
  struct Device {
    std::uint16_t id, type, attachment;
    std::string name;
  };
  std::vector<Device> all;
  for (auto it = xcb_input_xi_query_device_infos_iterator(devices); it.rem; xcb_input_xi_device_info_next(&it))
    all.push_back({it.data->deviceid, it.data->type, it.data->attachment,
                   std::string(xcb_input_xi_device_info_name(it.data),
                               static_cast<std::size_t>(xcb_input_xi_device_info_name_length(it.data)))});
  std::free(devices);
  constexpr std::string_view suffix = " keyboard";
  for (const Device& master : all) {
    if (master.type != XCB_INPUT_DEVICE_TYPE_MASTER_KEYBOARD || master.attachment != clientPointer ||
        !master.name.ends_with(suffix))
      continue;
    const std::string wanted = master.name.substr(0, master.name.size() - suffix.size()) + " XTEST keyboard";
    for (const Device& slave : all)
      if (slave.type != XCB_INPUT_DEVICE_TYPE_MASTER_KEYBOARD && slave.name == wanted) return slave.id;
  }
  return std::nullopt;
}

bool isPaste(const Chord& chord) {
  return chord.keyCode == vKeyCode &&
         (chord.flags & eventflags::shortcutModifiers) == eventflags::command;
}
// The modifiers a posted chord may hold, by their index in the modifier mapping.
constexpr std::pair<std::uint16_t, int> chordModifiers[] = {
    {XCB_MOD_MASK_SHIFT, 0}, {XCB_MOD_MASK_CONTROL, 2}, {XCB_MOD_MASK_1, 3}, {XCB_MOD_MASK_4, 6}};

std::uint32_t keySymbolOfModifier(std::uint16_t modifier) {
  switch (modifier) {
    case XCB_MOD_MASK_SHIFT:
      return XK_Shift_L;
    case XCB_MOD_MASK_CONTROL:
      return XK_Control_L;
    case XCB_MOD_MASK_1:
      return XK_Alt_L;
    default:
      return XK_Super_L;
  }
}

}  // namespace

bool X11EventPoster::isAvailable(X11Connection& connection) {
  const xcb_query_extension_reply_t* extension =
      xcb_get_extension_data(connection.xcb(), &xcb_test_id);
  return extension && extension->present;
}

X11EventPoster::X11EventPoster(X11Connection& connection, const KeyboardLayout& layout,
                               Dispatch& dispatch)
    : connection_(connection),
      layout_(layout),
      dispatch_(dispatch),
      postingDevice_(testExtensionKeyboard(connection.xcb())) {}

Event X11EventPoster::makeKeyboardEvent(std::int64_t keyCode, bool keyDown) const {
  Event event;
  event.type = keyDown ? EventType::keyDown : EventType::keyUp;
  event.keyCode = keyCode;
  if (auto text = layout_.translate(keyCode, false, false)) event.setUnicodeString(*text);
  return event;
}

std::optional<X11EventPoster::Keyboard> X11EventPoster::readKeyboard(bool withDevice) {
  xcb_connection_t* c = connection_.xcb();
  auto keymapCookie = xcb_query_keymap(c);
  auto mappingCookie = xcb_get_modifier_mapping(c);
  std::optional<xcb_input_query_device_state_cookie_t> deviceCookie;
  if (withDevice && postingDevice_ && *postingDevice_ < 256)
    deviceCookie = xcb_input_query_device_state(c, static_cast<std::uint8_t>(*postingDevice_));
  xcb_query_keymap_reply_t* keymap = xcb_query_keymap_reply(c, keymapCookie, nullptr);
  xcb_get_modifier_mapping_reply_t* mapping =
      xcb_get_modifier_mapping_reply(c, mappingCookie, nullptr);
  xcb_input_query_device_state_reply_t* device =
      deviceCookie ? xcb_input_query_device_state_reply(c, *deviceCookie, nullptr) : nullptr;
  std::optional<Keyboard> keyboard;
  if (keymap && mapping) {
    // Not emplace(): clang finds the nested struct not default-constructible, its
    // member initializers being unusable until this class is complete.
    keyboard = Keyboard{};
    for (int k = 0; k < 256; ++k) keyboard->down[k] = keymap->keys[k / 8] & (1 << (k % 8));
    const xcb_keycode_t* table = xcb_get_modifier_mapping_keycodes(mapping);
    keyboard->perModifier = mapping->keycodes_per_modifier;
    keyboard->modifierTable.assign(table, table + 8 * keyboard->perModifier);
  }
  // The keys the test extension's keyboard holds: any other key down is another
  // keyboard's, which a posted release does not reach.
  bool ownKnown = false;
  if (keyboard && device) {
    for (auto it = xcb_input_query_device_state_classes_iterator(device); it.rem;
         xcb_input_input_state_next(&it)) {
      if (it.data->class_id != XCB_INPUT_INPUT_CLASS_KEY) continue;
      const auto* keys = reinterpret_cast<const xcb_input_key_state_t*>(it.data);
      for (int k = 0; k < 256; ++k)
        keyboard->elsewhere[k] = keyboard->down[k] && !(keys->keys[k / 8] & (1 << (k % 8)));
      ownKnown = true;
    }
  }
  std::free(keymap);
  std::free(mapping);
  std::free(device);
  if (withDevice && !ownKnown) return std::nullopt;
  return keyboard;
}

std::optional<X11EventPoster::Keyboard> X11EventPoster::keyboardNow() {
  return keyboard_ ? keyboard_ : readKeyboard(false);
}

std::vector<std::pair<std::uint16_t, std::vector<xcb_keycode_t>>>
X11EventPoster::heldModifierKeys() {
  const std::optional<Keyboard> keyboard = keyboardNow();
  std::vector<std::pair<std::uint16_t, std::vector<xcb_keycode_t>>> held;
  if (!keyboard) return held;
  for (auto [mask, index] : chordModifiers) {
    std::vector<xcb_keycode_t> keys;
    for (int i = 0; i < keyboard->perModifier; ++i) {
      xcb_keycode_t key = keyboard->modifierTable[index * keyboard->perModifier + i];
      if (key && keyboard->down[key]) keys.push_back(key);
    }
    held.emplace_back(mask, std::move(keys));
  }
  return held;
}

std::vector<bool> X11EventPoster::keysDown() {
  const Keyboard keyboard = keyboardNow().value_or(Keyboard{});
  return std::vector<bool>(keyboard.down.begin(), keyboard.down.end());
}

void X11EventPoster::grabServer() {
  connection_.sendWithoutWaiting(xcb_grab_server(connection_.xcb()));
  keyboard_ = readKeyboard(true);
}

void X11EventPoster::ungrabServer() {
  keyboard_.reset();
  connection_.sendWithoutWaiting(xcb_ungrab_server(connection_.xcb()));
}

std::optional<xcb_keycode_t> X11EventPoster::modifierKey(std::uint16_t modifier) {
  xcb_keycode_t* codes =
      xcb_key_symbols_get_keycode(connection_.keySymbols(), keySymbolOfModifier(modifier));
  std::optional<xcb_keycode_t> key;
  if (codes && codes[0] != XCB_NO_SYMBOL) key = codes[0];
  std::free(codes);
  return key;
}

void X11EventPoster::post(const Event& event, TapLocation) {
  if (event.type != EventType::keyDown && event.type != EventType::keyUp) return;
  const Chord asked{event.keyCode, event.flags};
  const bool down = event.type == EventType::keyDown;
  if (down) {
    pastingToTerminal_ = false;
    if (isPaste(asked)) {
      auto focused = focusedWindowClass(connection_);
      pastingToTerminal_ = focused && isTerminalWindowClass(focused->instance, focused->windowClass);
      pasteUnread_ = true;
      // Lent now, outside any grab of the server: the person's selection is read from
      // its owner first.
      if (pastingToTerminal_ && lendPrimarySelection_) lendPrimarySelection_();
    }
  }
  Step step{event, pastingToTerminal_ && isPaste(asked), {}};
  if (!down && isPaste(asked)) pastingToTerminal_ = false;
  queue(std::move(step), !down);
}

void X11EventPoster::queue(Step step, bool completesChord) {
  if (holdingBack_) {
    heldBack_.push_back(std::move(step));
    return;
  }
  if (keepsSteps()) {
    sendOrKeep({std::move(step)});
    return;
  }
  batch_.push_back(std::move(step));
  if (completesChord) {
    send({});
    return;
  }
  sendBatchLater();
}

void X11EventPoster::sendBatchLater() {
  if (batchSendQueued_) return;
  batchSendQueued_ = true;
  dispatch_.async([this, alive = std::weak_ptr(alive_)] {
    if (alive.expired()) return;
    batchSendQueued_ = false;
    if (!batch_.empty()) send({});
  });
}

void X11EventPoster::sendOrKeep(std::vector<Step> steps) {
  if (steps.empty()) return;
  if (!keepsSteps()) {
    send(std::move(steps));
    return;
  }
  auto& keep = typing_ == Typing::buffering ? typingBuffer_ : afterPaste_;
  keep.insert(keep.end(), std::make_move_iterator(steps.begin()), std::make_move_iterator(steps.end()));
}

void X11EventPoster::send(std::vector<Step> steps) {
  std::vector<Step> all = std::move(batch_);
  batch_.clear();
  all.insert(all.end(), std::make_move_iterator(steps.begin()), std::make_move_iterator(steps.end()));
  if (all.empty()) return;
  ++sends_;
  // No other client's request comes between what is read of the keyboard and the keys
  // sent after it, and nothing is asked of the server while a typing hold has let the
  // keyboard go for them.
  grabServer();
  for (const Step& step : all) sendStep(step);
  grabAgain();
  ungrabServer();
  connection_.flush();
}

void X11EventPoster::grabAgain() {
  if (typing_ != Typing::released) return;
  // The person's keys are held again at once: nothing of theirs comes between.
  xcb_connection_t* c = connection_.xcb();
  xcb_discard_reply(c, xcb_grab_keyboard_unchecked(c, 0, connection_.root(), XCB_CURRENT_TIME,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)
                           .sequence);
  typing_ = Typing::grabbed;
}

void X11EventPoster::sendStep(const Step& step) {
  // After a terminal's paste, the rest waits until the terminal has read the selection.
  if (waitingForPaste_) {
    afterPaste_.push_back(step);
    return;
  }
  if (!step.event) {
    fake(step.key.key, step.key.press, step.key.sourceUserData);
    return;
  }
  const Event& event = *step.event;
  const Chord chord = step.toTerminal ? terminalPaste : desktopChord({event.keyCode, event.flags});
  auto key = xKeyCode(connection_.keySymbols(), chord.keyCode);
  if (!key) return;
  if (event.type == EventType::keyDown) {
    pressChord(*key, xModifiersFromFlags(chord.flags), event.sourceUserData);
  } else {
    releaseChord(*key, event.sourceUserData);
    if (step.toTerminal && lendPrimarySelection_) waitingForPaste_ = true;
  }
}

void X11EventPoster::pressChord(xcb_keycode_t key, std::uint16_t wanted, std::int64_t marker) {
  // A key held down (the person's next one, say, while the program's keys waited) is let
  // go first: pressed again it would be taken for a repeat and lost.
  const bool alreadyDown = keysDown()[key];
  for (const auto& [mask, keys] : heldModifierKeys()) {
    if (!(wanted & mask)) {
      for (xcb_keycode_t k : keys) {
        fake(k, false, marker);
        releasedForKey_.push_back(k);
      }
    } else if (keys.empty()) {
      if (auto k = modifierKey(mask)) {
        fake(*k, true, marker);
        pressedForKey_.push_back(*k);
      }
    }
  }
  if (alreadyDown) fake(key, false, marker);
  fake(key, true, marker);
  chordSend_ = sends_;
}

void X11EventPoster::releaseChord(xcb_keycode_t key, std::int64_t marker) {
  // Asked before anything is sent: a typing hold's keyboard is let go only for what
  // is sent together, with no answer awaited in between.
  const std::vector<bool> down = releasedForKey_.empty() ? std::vector<bool>() : keysDown();
  fake(key, false, marker);
  for (xcb_keycode_t k : pressedForKey_) fake(k, false, marker);
  // What was let go for the key goes down again only when its key-down went out under
  // the same grab of the server: then the person cannot have let go of it since. A key
  // held down across turns leaves it up (the person's own release would find nothing to
  // let go, and a press here would stay down). A modifier the server still has down was
  // never let go (another keyboard holds it, which posted releases cannot reach).
  if (chordSend_ == sends_)
    for (xcb_keycode_t k : releasedForKey_)
      if (!down[k]) fake(k, true, marker);
  pressedForKey_.clear();
  releasedForKey_.clear();
}

void X11EventPoster::beginTypingHold(bool buffer) {
  if (!batch_.empty()) send({});
  if (typing_ == Typing::off) {
    typing_ = buffer ? Typing::buffering : Typing::grabbed;
    typingBuffer_.clear();
  }
}

void X11EventPoster::appendErase(std::vector<Step>& steps, int count, std::int64_t marker) {
  auto backspace = xKeyCode(connection_.keySymbols(), 51);
  if (!backspace) return;
  for (int i = 0; i < count; ++i) {
    steps.push_back(keyStep(*backspace, true, marker));
    steps.push_back(keyStep(*backspace, false, marker));
  }
}

void X11EventPoster::typingHoldReady(int erase) {
  if (typing_ != Typing::buffering) return;
  typing_ = Typing::grabbed;
  std::vector<Step> steps;
  appendErase(steps, erase, 0);
  for (Step& step : typingBuffer_) steps.push_back(std::move(step));
  typingBuffer_.clear();
  send(std::move(steps));
}

void X11EventPoster::dropTyped() {
  if (typing_ == Typing::buffering) typing_ = Typing::grabbed;
  typingBuffer_.clear();
  heldBack_.clear();
  pasteUnread_ = false;
  afterPasteRead_.clear();
}

std::uint16_t X11EventPoster::endTypingHold(const std::vector<HeldKey>& keys) {
  if (typing_ == Typing::buffering) typingHoldReady(0);
  typing_ = Typing::off;
  // Everything is worked out before the keyboard is let go and sent with its release
  // at once, so that no key the person types now comes between.
  std::uint16_t ungrab = 0;
  typeHeldKeys(keys, [&] {
    auto cookie = xcb_ungrab_keyboard(connection_.xcb(), XCB_CURRENT_TIME);
    ungrab = static_cast<std::uint16_t>(cookie.sequence);
    connection_.sendWithoutWaiting(cookie);
  });
  return ungrab;
}

void X11EventPoster::typeHeldKeys(const std::vector<HeldKey>& keys) {
  if (keys.empty()) return;
  typeHeldKeys(keys, [] {});
}

void X11EventPoster::typeHeldKeys(const std::vector<HeldKey>& keys,
                                  const std::function<void()>& before) {
  // What is read of the keyboard still holds when the keys go: a modifier another
  // client lets go meanwhile is never pressed again here.
  grabServer();
  std::vector<bool> down = keys.empty() ? std::vector<bool>() : keysDown();
  auto held = keys.empty() ? decltype(heldModifierKeys())() : heldModifierKeys();
  std::vector<std::pair<xcb_keycode_t, std::uint16_t>> extra;  // pressed here, by modifier
  for (const auto& [mask, modifierKeys] : held)
    if (modifierKeys.empty())
      if (auto k = modifierKey(mask)) extra.emplace_back(*k, mask);
  before();
  std::vector<std::pair<std::uint16_t, bool>> isDown;  // each modifier: down as typed
  for (const auto& [mask, modifierKeys] : held) isDown.emplace_back(mask, !modifierKeys.empty());
  auto setModifier = [&](std::uint16_t mask, bool wanted) {
    for (auto& [m, now] : isDown) {
      if (m != mask || now == wanted) continue;
      for (const auto& [hm, modifierKeys] : held)
        if (hm == mask)
          for (xcb_keycode_t k : modifierKeys) fake(k, wanted, 0);
      for (auto [k, em] : extra)
        if (em == mask) fake(k, wanted, 0);
      now = wanted;
    }
  };
  // Typed as the person's own keys, which the taps see. A key still down (its release
  // not yet come) is let go first: pressed again it would be taken for a repeat.
  for (const HeldKey& key : keys) {
    for (const auto& [mask, modifierKeys] : held) setModifier(mask, (key.modifiers & mask) != 0);
    if (down[key.key]) {
      fake(key.key, false, key.marker);
      down[key.key] = false;
    }
    fake(key.key, true, key.marker);
    fake(key.key, false, key.marker);
  }
  // The modifiers as the person holds them.
  for (const auto& [mask, modifierKeys] : held) setModifier(mask, !modifierKeys.empty());
  grabAgain();
  ungrabServer();
  connection_.flush();
}

void X11EventPoster::afterPasteRead(std::function<void()> whenRead) {
  if (!pasteUnread_) {
    whenRead();
    return;
  }
  afterPasteRead_.push_back(std::move(whenRead));
}

void X11EventPoster::holdBack() {
  if (!batch_.empty()) send({});
  holdingBack_ = true;
}

bool X11EventPoster::sendHeldBack(int erase, std::optional<xcb_keycode_t> letGo) {
  holdingBack_ = false;
  if (heldBack_.empty()) return false;
  const std::int64_t marker = heldBack_.front().marker();
  std::vector<Step> steps;
  if (letGo) steps.push_back(keyStep(*letGo, false, marker));
  appendErase(steps, erase, marker);
  for (Step& step : heldBack_) steps.push_back(std::move(step));
  heldBack_.clear();
  sendOrKeep(std::move(steps));
  return true;
}

void X11EventPoster::fake(xcb_keycode_t key, bool press, std::int64_t userData) {
  if (typing_ == Typing::grabbed) {
    // The keyboard's grab would take this key from the window.
    connection_.sendWithoutWaiting(xcb_ungrab_keyboard(connection_.xcb(), XCB_CURRENT_TIME));
    typing_ = Typing::released;
  }
  // The server's keys as this one leaves them: a key another keyboard holds stays down.
  if (keyboard_) keyboard_->down[key] = press || keyboard_->elsewhere[key];
  forgetOld();
  posted_.push_back({{key, press, userData}, std::chrono::steady_clock::now()});
  connection_.sendWithoutWaiting(
      xcb_test_fake_input(connection_.xcb(), press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, key,
                          XCB_CURRENT_TIME, connection_.root(), 0, 0, XCB_NONE));
}

void X11EventPoster::pasteWasRead() {
  pasteUnread_ = false;
  if (waitingForPaste_) {
    waitingForPaste_ = false;
    auto waiting = std::move(afterPaste_);
    afterPaste_.clear();
    sendOrKeep(std::move(waiting));
  }
  auto callbacks = std::move(afterPasteRead_);
  afterPasteRead_.clear();
  for (auto& f : callbacks) f();
}

void X11EventPoster::forgetOld() {
  const auto now = std::chrono::steady_clock::now();
  while (!posted_.empty() && now - posted_.front().at > rememberFor) posted_.pop_front();
}

std::optional<X11EventPoster::Posted> X11EventPoster::recognise(
    xcb_keycode_t key, bool press, std::optional<std::uint16_t> sourceDevice) {
  forgetOld();
  if (sourceDevice && postingDevice_ && *sourceDevice != *postingDevice_) return std::nullopt;
  if (posted_.empty() || posted_.front().event.key != key || posted_.front().event.press != press)
    return std::nullopt;
  Posted found = posted_.front().event;
  posted_.pop_front();
  return found;
}

}  // namespace orlune::platform::x11
