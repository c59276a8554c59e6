#pragma once
// The keyboard held for the keys that decide what the program types. On X11 a key
// reaches the focused window before the program sees it, so a key cannot be taken from
// the window as it comes: the program takes the keyboard ahead of the keys that matter.
// While a snippet's shortcut is complete, the next key is held, so that the taps decide
// whether it reaches the window: an ending key is taken, any other is typed into the
// window at once. While a snippet expands, every key waits, and passes the taps in the
// order typed once the snippet has landed. Keys that reached the window before the
// keyboard could be taken are accounted for: erased and typed again after what the
// program types, or, when one cannot be taken back (a Return a terminal has sent), the
// expansion is given up and the text stays as typed.

#include <xcb/xcb.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "platform/dispatch.h"
#include "platform/events.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_event_poster.h"

namespace orlune::platform::x11 {

class X11TypingHold {
 public:
  // Held at most this long without a new reason, whatever becomes of what asked.
  static constexpr double limit = 5.0;

  // What the hold asks of the taps.
  struct Taps {
    // The event of a key press typed with the modifiers and layout group of state;
    // absent for a modifier key.
    std::function<std::optional<Event>(xcb_keycode_t key, std::uint16_t state, bool repeat)> eventOf;
    // Offers the event to the taps; true when one took it.
    std::function<bool(Event& event)> deliver;
  };
  X11TypingHold(X11Connection& connection, Dispatch& dispatch, X11EventPoster& poster, Taps taps);
  ~X11TypingHold();
  X11TypingHold(const X11TypingHold&) = delete;
  X11TypingHold& operator=(const X11TypingHold&) = delete;

  // Whether the keyboard is held (or being let go).
  bool isHolding() const { return grab_ != Grab::off; }
  // Whether an expansion holds it.
  bool isHoldingTyping() const { return expanding_; }

  void holdNextKey();
  void letNextKeyGo();
  bool holdTyping(std::function<void()> whenAbandoned);
  void releaseTyping();
  // Lets go at once: the keys the hold took that no tap has seen are typed as they came.
  void releaseNow();

  // Where a key came from, for what a tap's taking it means.
  enum class Origin {
    window,   // it reached the focused window: taken, it is erased
    held,     // the hold took it: passed, it is typed into the window
    elsewhere,  // the program's own, or a chord it grabbed: nothing to undo
  };
  struct Offered {
    bool taken = false;
    bool sent = false;  // the handler posted keys, which went out (or wait for the hold)
  };
  // Offers a key press to the taps, with what the program posts meanwhile kept back
  // until it is known what to erase first.
  Offered offer(Event& event, Origin origin, xcb_keycode_t key, std::uint16_t modifiers,
                std::optional<xcb_keycode_t> letGo = std::nullopt);

  // Events of the person's keys as the X server sends them; true when the hold takes the
  // event (the taps then see it through the hold, or never). A raw key event that is not
  // the program's own, with its event as the taps would see it now (null for a release
  // or a modifier key).
  bool takeRawKey(std::uint16_t sequence, xcb_keycode_t key, const Event* event);
  // A key event the keyboard's grab took, with whether the key was down already.
  bool takeGrabbedKey(const xcb_key_press_event_t& event, bool press, bool repeat);
  bool takeClientMessage(const xcb_client_message_event_t& event);

 private:
  enum class Grab {
    off,
    counting,   // asked for: keys that reached the window before the grab still come
    holding,
    releasing,  // the server held until every key the grab took has come
  };
  struct Pending {
    Event event;
    xcb_keycode_t key = 0;
    std::uint16_t modifiers = 0;
    bool reachedWindow = false;
  };
  bool grab(bool buffer);
  void sendFence(std::uint32_t kind);
  void restartLimit();
  void countingDone();
  void releasingDone();
  // Hands the keys that wait to the taps, one at a time, while nothing else is under way.
  void pumpLater();
  void pump();
  void releaseIfDone();
  // The keys at the front that reached the window: whether each typed a character.
  int leadingLeaked(bool& allCharacters) const;
  void abandon();

  X11Connection& connection_;
  Dispatch& dispatch_;
  X11EventPoster& poster_;
  Taps taps_;
  Grab grab_ = Grab::off;
  bool armed_ = false;
  bool expanding_ = false;
  std::function<void()> whenAbandoned_;
  std::deque<Pending> pending_;
  // The request that grabbed the keyboard: raw events from before it reached the window.
  std::uint16_t grabSequence_ = 0;
  // After a hold: the request that let it go. Keys the grab took before it still come.
  std::optional<std::uint16_t> ungrabSequence_;
  std::uint32_t holds_ = 0;
  std::shared_ptr<WorkItem> limit_;  // each new reason to hold starts it again
  bool pumpQueued_ = false;
  // While a key is offered: what the taps do meanwhile does not let the keyboard go.
  bool offering_ = false;
  xcb_window_t fenceWindow_ = XCB_NONE;
  xcb_atom_t fenceAtom_ = XCB_NONE;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orlune::platform::x11
