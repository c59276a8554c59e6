#pragma once
// The simulated desktop's event stream. Every event from the keyboard, the mouse or
// the program passes the taps at the HID location, then those at the session
// location (each list in order, a head-inserted tap first), then the system hot keys,
// and reaches the frontmost application unless something swallowed it on the way.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/workspace.h"

namespace orlune::platform {
class KeyboardLayout;
}

namespace orlune::platform::sim {

class SimDispatch;
class SimWorkspace;
class SimTap;

// Answers true when a registered system hot key takes the key-down.
using SystemHotKeyHook = std::function<bool(const Event&)>;
// Answers true when one of the program's own windows takes the mouse event.
using OwnWindowHook = std::function<bool(const Event&)>;
// Answers true when the program takes the key event (it is active with a key window).
using OwnKeyHook = std::function<bool(const Event&)>;

struct DeliveredEvent {
  ProcessID pid = 0;  // 0: no application was frontmost
  std::string application;
  Event event;
};

enum class MouseButton { left, right, other };

class SimEventPipeline final : public EventTaps, public EventPoster {
 public:
  SimEventPipeline(SimDispatch& dispatch, SimWorkspace& workspace, const KeyboardLayout& layout);
  ~SimEventPipeline() override;

  std::shared_ptr<EventTap> createTap(TapLocation location, TapPlacement placement, EventMask mask,
                                      TapCallback callback, void* context) override;
  EventFlags hidFlagsState() const override { return hidFlags_.load(); }
  // Nothing else on the simulated desktop holds chords: every reserved one is held.
  void reserveChords(std::span<const Chord> chords) override {
    reserved_.assign(chords.begin(), chords.end());
  }
  std::vector<Chord> heldChords() const override { return reserved_; }
  Event makeKeyboardEvent(std::int64_t keyCode, bool keyDown) const override;
  void post(const Event& event, TapLocation location) override;
  void afterPasteRead(std::function<void()> whenRead) override;
  // Held person's keys wait in the order typed, and pass the taps when let go. The taps
  // see every key before any window: nothing that reached one is ever to be taken back.
  bool holdTyping(std::function<void()> whenAbandoned) override;
  void releaseTyping() override;
  bool isHoldingTyping() const { return holdingTyping_; }
  // Asked for here as anywhere, though the taps see every key first: until the person's
  // next key comes, or it is let go.
  void holdNextKey() override { nextKeyAsked_ = true; }
  void letNextKeyGo() override { nextKeyAsked_ = false; }
  bool isNextKeyAsked() const { return nextKeyAsked_; }
  // As where keys reach a window before the taps and one cannot be taken back: the
  // expansion that holds the keys is given up, and the hold ends.
  void giveUpTyping();
  // As when another program has the keyboard: nothing can be held.
  void setTypingHoldRefused(bool refused) { typingHoldRefused_ = refused; }

  // What the person at the desk does (on the main thread). Pressing a modifier key
  // changes the held modifiers and sends a flags-changed event; any other key sends
  // a key-down with the held modifiers.
  void pressKey(std::int64_t keyCode);
  void releaseKey(std::int64_t keyCode);
  // Auto-repeated key-downs of a held key.
  void repeatKey(std::int64_t keyCode, int times = 1);
  // Press, auto-repeat, release.
  void typeKey(std::int64_t keyCode, int autorepeats = 0);
  // A wheel with notches (line deltas) or a continuous device (point deltas);
  // positive is up (axis 1) and left (axis 2).
  void scrollLines(std::int64_t vertical, std::int64_t horizontal = 0);
  void scrollPoints(double vertical, double horizontal = 0);
  void click(MouseButton button = MouseButton::left, Point at = {});
  // An event exactly as given, from the hardware.
  void deliver(const Event& event);
  // The physically held modifiers changed without any event (as while taps were off).
  void setHidFlags(EventFlags flags) { hidFlags_.store(flags); }

  // The system turns every enabled tap off; each is told at once, only after the
  // next event has gone by (so that event passes it unseen), or never (a lost notice).
  enum class Notice { now, afterNextEvent, never };
  void disableTaps(EventType reason, Notice notice = Notice::now);

  // Permission to watch global input, for all taps or only at the HID location.
  void setTapsAllowed(bool allowed) { tapsAllowed_.store(allowed); }
  void setHidTapsAllowed(bool allowed) { hidTapsAllowed_.store(allowed); }
  // The system cannot make taps at all, whatever the permission says.
  void setTapCreationFails(bool fails) { creationFails_.store(fails); }
  void setSystemHotKeyHook(SystemHotKeyHook hook);
  // Mouse events reach the program's own windows before any application.
  void setOwnWindowHook(OwnWindowHook hook) { ownWindowHook_ = std::move(hook); }
  // Key events reach the program, when it takes them, instead of the frontmost
  // application (main thread only).
  void setOwnKeyHook(OwnKeyHook hook) { ownKeyHook_ = std::move(hook); }
  // What the frontmost application inserts on Command-V (main thread only).
  void setPasteSource(std::function<std::u16string()> source) { pasteSource_ = std::move(source); }
  // The frontmost application fetches what it pastes this long after Command-V, as
  // applications that read the pasteboard asynchronously do (keys it gets meanwhile
  // land first); 0 reads it at once.
  void setPasteReadDelay(double seconds) { pasteReadDelay_ = seconds; }

  // Taps that can still see events.
  std::size_t liveTapCount() const;
  std::size_t tapsCreated() const { return tapsCreated_.load(); }
  // Everything the applications received, in order.
  std::vector<DeliveredEvent> delivered() const;
  void clearDelivered();
  // Called for each event an application receives.
  std::function<void(const DeliveredEvent&)> onDeliver;

 private:
  std::vector<Chord> reserved_;
  friend class SimTap;
  struct Posted {
    Event event;
    TapLocation location;
    bool fromPerson = false;
  };
  void enter(const Event& event, TapLocation location, bool fromPerson = false);
  void drain();
  void pasteRead();
  // A posted key's text, read from its key code and flags unless the poster chose it.
  Event withDerivedText(Event event) const;
  void pass(const Event& event, TapLocation location);
  TapVerdict invoke(SimTap& tap, EventType type, Event& event);
  void toApplication(const Event& event);
  // The held modifiers changed by the person's own key: new HID flags, one event.
  void modifiersChanged(std::int64_t keyCode);
  void removeTap(const SimTap* tap);
  void collectTaps(TapLocation from, std::vector<std::shared_ptr<SimTap>>& out) const;

  SimDispatch& dispatch_;
  SimWorkspace& workspace_;
  const KeyboardLayout& layout_;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<SimTap>> hidTaps_, sessionTaps_;
  std::vector<std::pair<std::weak_ptr<SimTap>, EventType>> pendingNotices_;
  SystemHotKeyHook hotKeyHook_;
  OwnWindowHook ownWindowHook_;  // main thread only
  OwnKeyHook ownKeyHook_;        // main thread only
  std::function<std::u16string()> pasteSource_;
  std::atomic<EventFlags> hidFlags_{0};
  std::atomic<bool> tapsAllowed_{true}, hidTapsAllowed_{true}, creationFails_{false};
  std::atomic<std::size_t> tapsCreated_{0};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  // Main thread only.
  bool delivering_ = false;
  std::deque<Posted> queued_;
  std::vector<std::shared_ptr<SimTap>> scratch_;
  std::set<std::int64_t> heldModifierKeys_;
  std::set<std::int64_t> hotKeyTakenKeys_;
  bool capsLockOn_ = false;
  std::vector<DeliveredEvent> delivered_;
  double pasteReadDelay_ = 0;
  int pastesUnread_ = 0;
  std::vector<std::function<void()>> afterPasteRead_;
  bool holdingTyping_ = false;
  bool typingHoldRefused_ = false;
  bool nextKeyAsked_ = false;
  std::function<void()> whenAbandoned_;
  std::deque<Posted> heldTyping_;
};

}  // namespace orlune::platform::sim
