#pragma once
// Event taps of an X11 session. Every key and button is watched on the root window
// through the input extension's raw events, which reach the program whatever window
// has the focus and never take the event from it; the text a key types comes from the
// keyboard's layout and the modifiers and layout group the server reports (the raw
// events of a key the program itself has grabbed do not all come, so its own idea of
// what is held would drift). Modifier changes come from those reports too. Keys are
// only taken where the program grabs them: its reserved chords, and all input while it
// holds it. The server cannot take back a key that has reached the focused window: the
// typing hold takes the keyboard ahead of the keys that decide an expansion, and erases
// what reached the window before it could (X11TypingHold).

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/run_loop.h"
#include "platform/x11/x11_chord_retry.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_typing_hold.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace orlune::platform::x11 {

class X11EventPoster;

class X11EventTaps final : public EventTaps, public QAbstractNativeEventFilter {
 public:
  // False when the server lacks raw input events or the keyboard extension.
  static bool isAvailable(X11Connection& connection);
  // poster may be null (nothing posted is then the program's own).
  X11EventTaps(X11Connection& connection, Dispatch& dispatch, X11EventPoster* poster);
  ~X11EventTaps() override;
  X11EventTaps(const X11EventTaps&) = delete;
  X11EventTaps& operator=(const X11EventTaps&) = delete;

  std::shared_ptr<EventTap> createTap(TapLocation location, TapPlacement placement, EventMask mask,
                                      TapCallback callback, void* context) override;
  EventFlags hidFlagsState() const override;
  void reserveChords(std::span<const Chord> chords) override;
  bool hold(Hold what) override;
  Hold holding() const { return hold_; }
  // The keyboard is grabbed (see X11TypingHold).
  bool holdTyping(std::function<void()> whenAbandoned) override;
  void releaseTyping() override;
  void holdNextKey() override;
  void letNextKeyGo() override;
  // Lets go at once, not waiting for the keys the grab took that are still on their way.
  void releaseTypingNow();
  bool isHoldingTyping() const { return typing_ && typing_->isHoldingTyping(); }
  // Whether the keyboard is held for typing, for an expansion or for the next key.
  bool isHoldingKeys() const { return typing_ && typing_->isHolding(); }
  // A reserved chord that another program holds does nothing in this one: it is said
  // here (each time it is reserved) and asked for again until it is free.
  std::function<void(const Chord& chord)> onHeldElsewhere;
  // Whether a reserved chord is held by another program now.
  bool isHeldElsewhere(const Chord& chord) const;
  std::vector<Chord> heldChords() const override;

  // One raw key event as the taps see it; absent for a modifier key, whose change
  // comes with the server's report of the modifiers. Public for the benchmark.
  std::optional<Event> keyEvent(xcb_keycode_t key, bool press, bool repeat);
  // Hands an event to the enabled taps that ask for it; true when one took it.
  bool deliver(Event& event);

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  class Tap;
  // Loads the keyboard's keymap, with the modifiers and group held now; true when it
  // differs from the one in use.
  bool loadKeymap();
  void keyboardMappingChanged();
  void keyboardState(const xcb_xkb_state_notify_event_t& state);
  // The server's modifiers and group, asked for now; the taps are told the modifiers.
  void readKeyboardState();
  // Takes the reply (null: nothing read) and tells the taps the modifiers.
  void applyKeyboardState(xcb_xkb_get_state_reply_t* reply);
  void reportFlags(EventFlags flags, std::int64_t keyCode);
  // Chords in stillHeld stay waiting for another program to let go, unasked.
  void grabChords(bool grab, std::span<const Chord> stillHeld = {});
  void retryHeldChords();
  bool grab(xcb_keycode_t key, std::uint16_t modifiers);
  bool isReservedPress(xcb_keycode_t key, std::uint16_t state) const;
  bool isHeldElsewherePress(xcb_keycode_t key) const;
  // A key event as the taps see it; own: the marker of a key the program posted itself,
  // 0 for the person's.
  void handleKey(xcb_keycode_t key, Event event, std::int64_t own);
  // The marker of a key the program posted itself; 0 for the person's.
  std::int64_t ownMarker(xcb_keycode_t key, bool press, std::optional<std::uint16_t> source);
  void handleButton(std::uint32_t button, bool press);
  EventFlags currentFlags() const;
  // The program's key code of an X key.
  std::int64_t keyCodeOf(xcb_keycode_t key) const;
  // A key press typed with the modifiers and layout group of a core event's state.
  std::optional<Event> eventOf(xcb_keycode_t key, std::uint16_t state, bool repeat);

  X11Connection& connection_;
  Dispatch& dispatch_;
  X11EventPoster* poster_;
  std::uint8_t inputOpcode_ = 0;
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
  std::int32_t keyboardDevice_ = -1;
  std::string keymapText_;  // to tell a new keymap from the same one sent again
  // The program's key code of each X key code (-1: none) and whether it is a modifier.
  std::int16_t codes_[256];
  bool modifierKey_[256] = {};
  bool keyDown_[256] = {};
  std::uint32_t shiftIndex_ = 0, controlIndex_ = 0, altIndex_ = 0, logoIndex_ = 0, capsIndex_ = 0;
  // The modifiers the taps were last told of.
  EventFlags reportedFlags_ = 0;
  std::vector<std::weak_ptr<Tap>> taps_;
  struct Reserved {
    Chord chord;
    xcb_keycode_t key = 0;  // 0: the keyboard has no such key
    std::uint16_t modifiers = 0;
    bool grabbed = false;
    bool heldElsewhere = false;
  };
  std::vector<Reserved> reserved_;
  Hold hold_ = Hold::none;
  // The request that began the held keyboard: key events from before it are not the hold's.
  std::uint16_t holdSequence_ = 0;
  bool heldAt(std::uint16_t sequence) const;
  void runSwitchWork();
  bool pointerHeld_ = false;
  bool installed_ = false;
  bool closing_ = false;
  Subscription mappingSubscription_, stateSubscription_;
  std::unique_ptr<ChordRetry> retry_;
  std::unique_ptr<X11TypingHold> typing_;  // absent without a poster
};

// Threads of the live X11 program: the main run loop is the main queue; no thread of
// its own runs a tap (the grabs take the program's chords however busy it is).
class MainThreadOnly final : public Threads {
 public:
  explicit MainThreadOnly(Dispatch& dispatch);
  std::shared_ptr<RunLoop> mainRunLoop() override { return main_; }
  std::shared_ptr<RunLoop> currentRunLoop() override;
  bool startThread(std::string, ThreadPriority, std::function<void()>) override { return false; }

 private:
  std::shared_ptr<RunLoop> main_;
};

}  // namespace orlune::platform::x11
