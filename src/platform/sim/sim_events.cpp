/*
 * Simulates the system event path. Person events (deliver and the key, scroll and click helpers)
 * and events the program posts join one main-thread queue that drain empties one event at a time.
 * Each event passes the taps, any pending disable notices, the system hot-key hook and the
 * program's own window or key hooks. It then reaches toApplication, which records it and edits the
 * frontmost application's text. Typing holds park person keys until released, and delayed paste
 * reads run waiters once every counted paste has been read. Taps reach the pipeline through a weak
 * alive flag, so they can outlive it.
 */
#include "platform/sim/sim_events.h"

#include <algorithm>

#include "platform/keyboard_layout.h"
#include "platform/run_loop.h"
#include "platform/sim/sim_dispatch.h"
#include "platform/sim/sim_workspace.h"

namespace orlune::platform::sim {

// A tap starts disabled and sees an event only once enabled, while not invalidated, and when its
// mask covers the event's type.
class SimTap final : public EventTap {
 public:
  SimTap(SimEventPipeline& pipeline, std::weak_ptr<bool> alive, EventMask mask,
         TapCallback callback, void* context)
      : pipeline_(pipeline),
        alive_(std::move(alive)),
        mask(mask),
        callback(callback),
        context(context) {}

  void setEnabled(bool enabled) override { enabled_.store(enabled); }
  bool isEnabled() const override { return enabled_.load(); }
  void schedule(std::shared_ptr<RunLoop> runLoop) override {
    std::lock_guard lock(mutex_);
    runLoop_ = std::move(runLoop);
  }
  // Removes the tap from the pipeline's lists only while the pipeline still exists, as the weak
  // alive flag shows.
  void invalidate() override {
    invalid_.store(true);
    schedule(nullptr);
    if (auto alive = alive_.lock()) pipeline_.removeTap(this);
  }

  std::shared_ptr<RunLoop> runLoop() const {
    std::lock_guard lock(mutex_);
    return runLoop_;
  }
  bool sees(EventType type) const {
    return enabled_.load() && !invalid_.load() && (mask & eventMaskBit(type)) != 0;
  }
  bool isValid() const { return !invalid_.load(); }

 private:
  SimEventPipeline& pipeline_;
  std::weak_ptr<bool> alive_;
  mutable std::mutex mutex_;
  std::shared_ptr<RunLoop> runLoop_;
  std::atomic<bool> enabled_{false};
  std::atomic<bool> invalid_{false};

 public:
  const EventMask mask;
  const TapCallback callback;
  void* const context;
};

namespace {

bool isMouseButton(EventType type) {
  switch (type) {
    case EventType::leftMouseDown:
    case EventType::leftMouseUp:
    case EventType::rightMouseDown:
    case EventType::rightMouseUp:
    case EventType::otherMouseDown:
    case EventType::otherMouseUp:
      return true;
    default:
      return false;
  }
}

// Returns the flag for key codes treated as modifiers (two codes share each flag except function);
// zero means not a modifier, which pressKey and releaseKey test.
EventFlags modifierBit(std::int64_t keyCode) {
  switch (keyCode) {
    case 54:
    case 55:
      return eventflags::command;
    case 56:
    case 60:
      return eventflags::shift;
    case 58:
    case 61:
      return eventflags::option;
    case 59:
    case 62:
      return eventflags::control;
    case 63:
      return eventflags::function;
    default:
      return 0;
  }
}

constexpr std::int64_t capsLockKey = 57;
constexpr std::int64_t deleteKey = 51;
constexpr std::int64_t vKey = 9;

// Command-V (Shift allowed, as in paste-and-match-style); Control or Option make it
// another shortcut.
bool isPaste(const Event& e) {
  // Command-Shift-V counts as paste; Command-Option-V and Command-Control-V do not.
  return e.keyCode == vKey && (e.flags & eventflags::command) &&
         !(e.flags & (eventflags::control | eventflags::option));
}

}  // namespace

SimEventPipeline::SimEventPipeline(SimDispatch& dispatch, SimWorkspace& workspace,
                                   const KeyboardLayout& layout)
    : dispatch_(dispatch), workspace_(workspace), layout_(layout) {}

SimEventPipeline::~SimEventPipeline() {
  alive_.reset();
}

std::shared_ptr<EventTap> SimEventPipeline::createTap(TapLocation location, TapPlacement placement,
                                                      EventMask mask, TapCallback callback,
                                                      void* context) {
  // Creation yields no tap when taps are not allowed, creation is set to fail, or there is no
  // callback; HID taps also need HID permission.
  if (!tapsAllowed_.load() || creationFails_.load() || !callback) return nullptr;
  if (location == TapLocation::hid && !hidTapsAllowed_.load()) return nullptr;
  auto tap = std::make_shared<SimTap>(*this, alive_, mask, callback, context);
  std::lock_guard lock(mutex_);
  auto& list = location == TapLocation::hid ? hidTaps_ : sessionTaps_;
  // A head-inserted tap goes in front of the earlier taps in its list, so it sees events before
  // them.
  list.insert(placement == TapPlacement::headInsert ? list.begin() : list.end(), tap);
  ++tapsCreated_;
  return tap;
}

void SimEventPipeline::removeTap(const SimTap* tap) {
  std::lock_guard lock(mutex_);
  auto same = [tap](const auto& t) { return t.get() == tap; };
  std::erase_if(hidTaps_, same);
  std::erase_if(sessionTaps_, same);
}

std::size_t SimEventPipeline::liveTapCount() const {
  std::lock_guard lock(mutex_);
  return hidTaps_.size() + sessionTaps_.size();
}

Event SimEventPipeline::makeKeyboardEvent(std::int64_t keyCode, bool keyDown) const {
  Event e;
  e.type = keyDown ? EventType::keyDown : EventType::keyUp;
  e.keyCode = keyCode;
  // The unshifted translation is stored so that withDerivedText can later recognise the text as
  // the one this made.
  if (auto text = layout_.translate(keyCode, false, false)) e.setUnicodeString(*text);
  return e;
}

Event SimEventPipeline::withDerivedText(Event event) const {
  if (event.type != EventType::keyDown && event.type != EventType::keyUp) return event;
  // A text the poster set itself stands; the one the event was made with follows the
  // flags it carries now, as the system reads the key through the layout.
  auto made = layout_.translate(event.keyCode, false, false);
  // Example: a letter key made here carries its unshifted text. If the poster then adds the shift
  // flag, the text still matches the made text and is translated again with shift. Any other text
  // the poster set is kept.
  if (event.unicodeString() != (made ? std::u16string_view(*made) : std::u16string_view()))
    return event;
  auto text = layout_.translate(event.keyCode, (event.flags & eventflags::shift) != 0,
                                (event.flags & eventflags::capsLock) != 0);
  event.setUnicodeString(text ? std::u16string_view(*text) : std::u16string_view());
  return event;
}

void SimEventPipeline::post(const Event& posted, TapLocation location) {
  Event event = withDerivedText(posted);
  // The paste is counted at post time, before delivery, so afterPasteRead called right after
  // posting waits even while the event is still queued.
  if (event.type == EventType::keyDown && isPaste(event) && pasteReadDelay_ > 0) ++pastesUnread_;
  // Off the main thread, the event enters only when the main queue is turned, and does nothing if
  // the pipeline is gone by then.
  if (!dispatch_.isMainThread()) {
    std::weak_ptr<bool> alive = alive_;
    dispatch_.async([this, alive, event, location] {
      if (alive.lock()) enter(event, location);
    });
    return;
  }
  enter(event, location);
}

void SimEventPipeline::deliver(const Event& event) {
  // Hardware events enter at the HID location and are marked as the person's, so typing holds
  // apply to them.
  enter(event, TapLocation::hid, true);
}

void SimEventPipeline::enter(const Event& event, TapLocation location, bool fromPerson) {
  // An event posted while another is on its way follows it, as in a real queue.
  queued_.push_back({event, location, fromPerson});
  // If a tap or hook posts during delivery, the nested drain returns at once and the outer loop
  // delivers the new event after the current one.
  drain();
}

void SimEventPipeline::drain() {
  if (delivering_) return;
  delivering_ = true;
  while (!queued_.empty()) {
    Posted next = queued_.front();
    queued_.pop_front();
    const bool key = next.event.type == EventType::keyDown || next.event.type == EventType::keyUp ||
                     next.event.type == EventType::flagsChanged;
    // While typing is held, only the person's key and flags-changed events are set aside; mouse
    // events and posted events still pass.
    if (holdingTyping_ && next.fromPerson && key) {
      heldTyping_.push_back(std::move(next));
      continue;
    }
    // A person's key-down ends any holdNextKey request.
    if (next.fromPerson && next.event.type == EventType::keyDown) nextKeyAsked_ = false;
    pass(next.event, next.location);
  }
  delivering_ = false;
}

bool SimEventPipeline::holdTyping(std::function<void()> whenAbandoned) {
  // A refused hold changes no state.
  if (typingHoldRefused_) return false;
  holdingTyping_ = true;
  whenAbandoned_ = std::move(whenAbandoned);
  return true;
}

void SimEventPipeline::giveUpTyping() {
  // The abandoned expansion is told before the held keys are released.
  if (auto told = std::move(whenAbandoned_)) told();
  whenAbandoned_ = nullptr;
  releaseTyping();
}

void SimEventPipeline::releaseTyping() {
  if (!holdingTyping_) return;
  holdingTyping_ = false;
  whenAbandoned_ = nullptr;
  // Each passes the taps again, which may hold the rest once more.
  auto held = std::move(heldTyping_);
  heldTyping_.clear();
  // Held events go behind anything already queued, not ahead of it.
  for (auto& h : held) queued_.push_back(std::move(h));
  drain();
}

void SimEventPipeline::afterPasteRead(std::function<void()> whenRead) {
  // With no paste pending, the waiter runs at once; otherwise it waits until every counted paste
  // has been read.
  if (pastesUnread_ == 0) {
    whenRead();
    return;
  }
  afterPasteRead_.push_back(std::move(whenRead));
}

void SimEventPipeline::pasteRead() {
  if (pastesUnread_ > 0) --pastesUnread_;
  // Waiters go out only when the count reaches zero: with two pastes pending, the first read runs
  // nothing. They run on a later turn of the main queue.
  if (pastesUnread_ > 0) return;
  auto waiting = std::move(afterPasteRead_);
  afterPasteRead_.clear();
  for (auto& f : waiting) dispatch_.async(std::move(f));
}

void SimEventPipeline::collectTaps(TapLocation from,
                                   std::vector<std::shared_ptr<SimTap>>& out) const {
  std::lock_guard lock(mutex_);
  out.clear();
  // Events entering at the HID location meet HID taps and then session taps; events entering at
  // the session location meet only session taps.
  if (from == TapLocation::hid) out.insert(out.end(), hidTaps_.begin(), hidTaps_.end());
  out.insert(out.end(), sessionTaps_.begin(), sessionTaps_.end());
}

TapVerdict SimEventPipeline::invoke(SimTap& tap, EventType type, Event& event) {
  auto loop = tap.runLoop();
  // A tap not scheduled on a run loop lets everything pass, as does a failed hand-off to another
  // thread.
  if (!loop) return TapVerdict::pass;
  TapVerdict verdict = TapVerdict::pass;
  if (loop->isCurrent()) return tap.callback(type, event, tap.context);
  // The tap lives on another thread: hand it the event and wait for its answer.
  if (!loop->performAndWait([&] { verdict = tap.callback(type, event, tap.context); }))
    return TapVerdict::pass;
  return verdict;
}

void SimEventPipeline::pass(const Event& original, TapLocation location) {
  Event event = original;
  std::vector<std::shared_ptr<SimTap>> taps;
  // The scratch vector is swapped in so its allocation is reused across events. The shared
  // pointers keep each tap alive even if a callback invalidates it.
  taps.swap(scratch_);
  collectTaps(location, taps);
  bool swallowed = false;
  for (const auto& tap : taps) {
    if (!tap->sees(event.type)) continue;
    // Taps edit the event in place, so later taps and stages see the edited event; the first
    // swallow stops the walk.
    if (invoke(*tap, event.type, event) == TapVerdict::swallow) {
      swallowed = true;
      break;
    }
  }
  taps.clear();
  scratch_.swap(taps);

  // Notices queued by disableTaps go out after this event has passed, so the disabled taps miss
  // it. They are sent even when the event was swallowed.
  decltype(pendingNotices_) notices;
  {
    std::lock_guard lock(mutex_);
    notices.swap(pendingNotices_);
  }
  for (auto& [weak, reason] : notices) {
    if (auto tap = weak.lock(); tap && tap->isValid()) {
      Event notice;
      notice.type = reason;
      invoke(*tap, reason, notice);
    }
  }
  if (swallowed) return;

  if (event.type == EventType::keyDown) {
    SystemHotKeyHook hook;
    {
      std::lock_guard lock(mutex_);
      hook = hotKeyHook_;
    }
    if (hook && hook(event)) {
      // The code is remembered so the matching key-up is swallowed too: when the hook takes a
      // key-down, that key's later key-up stops at the next branch and the code is forgotten.
      hotKeyTakenKeys_.insert(event.keyCode);
      return;
    }
  } else if (event.type == EventType::keyUp && hotKeyTakenKeys_.erase(event.keyCode) > 0) {
    return;
  } else if (isMouseButton(event.type) && ownWindowHook_ && ownWindowHook_(event)) {
    return;
  }
  if ((event.type == EventType::keyDown || event.type == EventType::keyUp) && ownKeyHook_ &&
      ownKeyHook_(event))
    return;
  toApplication(event);
}

void SimEventPipeline::toApplication(const Event& event) {
  // Every event reaching here is recorded, with pid 0 and an empty name when no application is
  // frontmost. The frontmost application is treated as a SimApplication.
  DeliveredEvent d;
  d.event = event;
  auto front = workspace_.frontmostApplication();
  if (front) {
    d.pid = front->processIdentifier();
    d.application = front->localizedName().value_or("");
    auto app = std::static_pointer_cast<SimApplication>(front);
    constexpr EventFlags commandKeys =
        eventflags::command | eventflags::control | eventflags::option;
    if (event.type == EventType::keyDown && isPaste(event)) {
      if (pasteReadDelay_ <= 0) {
        if (pasteSource_) app->text.append(pasteSource_());
      } else {
        // The weak pointers make the delayed read do nothing if the pipeline is gone and skip the
        // insert if the application is gone; pasteRead still counts the read.
        std::weak_ptr<bool> alive = alive_;
        std::weak_ptr<SimApplication> target = app;
        dispatch_.asyncAfter(pasteReadDelay_, [this, alive, target] {
          if (!alive.lock()) return;
          if (auto a = target.lock(); a && pasteSource_) a->text.append(pasteSource_());
          pasteRead();
        });
      }
    } else if (event.type == EventType::keyDown && !(event.flags & commandKeys)) {
      // Key-downs with Command, Control or Option insert nothing. Delete drops one code unit ("ab"
      // becomes "a"), Return adds a newline, and control characters other than Tab are dropped.
      char16_t first = event.unicodeLength > 0 ? event.unicode[0] : 0;
      if (event.keyCode == deleteKey) {
        if (!app->text.empty()) app->text.pop_back();
      } else if (first == u'\r') {
        app->text.push_back(u'\n');  // a text field breaks the line at Return
      } else if (first >= 0x20 || first == u'\t') {
        app->text.append(event.unicodeString());
      }
    }
  }
  delivered_.push_back(d);
  if (onDeliver) onDeliver(delivered_.back());
}

void SimEventPipeline::modifiersChanged(std::int64_t keyCode) {
  // Flags are rebuilt from Caps Lock and every held modifier code. Releasing one of two held Shift
  // keys still leaves Shift set, because the other code remains in the set.
  EventFlags flags = capsLockOn_ ? eventflags::capsLock : 0;
  for (auto k : heldModifierKeys_) flags |= modifierBit(k);
  hidFlags_.store(flags);
  Event e;
  e.type = EventType::flagsChanged;
  e.keyCode = keyCode;
  e.flags = flags;
  deliver(e);
}

void SimEventPipeline::pressKey(std::int64_t keyCode) {
  if (keyCode == capsLockKey || modifierBit(keyCode)) {
    if (keyCode == capsLockKey) {
      // Caps Lock toggles on each press, and its release sends nothing.
      capsLockOn_ = !capsLockOn_;
    } else {
      heldModifierKeys_.insert(keyCode);
    }
    modifiersChanged(keyCode);
    return;
  }
  Event e = makeKeyboardEvent(keyCode, true);
  e.flags = hidFlags_.load();
  // The key-down carries the held flags, and its text is translated with Shift and Caps Lock,
  // replacing the unshifted text.
  if (auto text =
          layout_.translate(keyCode, e.flags & eventflags::shift, e.flags & eventflags::capsLock))
    e.setUnicodeString(*text);
  deliver(e);
}

void SimEventPipeline::releaseKey(std::int64_t keyCode) {
  if (keyCode == capsLockKey) return;
  if (modifierBit(keyCode)) {
    heldModifierKeys_.erase(keyCode);
    modifiersChanged(keyCode);
    return;
  }
  // A key-up keeps the unshifted text.
  Event e = makeKeyboardEvent(keyCode, false);
  e.flags = hidFlags_.load();
  deliver(e);
}

void SimEventPipeline::repeatKey(std::int64_t keyCode, int times) {
  // A count of zero or less sends nothing.
  for (int i = 0; i < times; ++i) {
    Event e = makeKeyboardEvent(keyCode, true);
    e.flags = hidFlags_.load();
    if (auto text =
            layout_.translate(keyCode, e.flags & eventflags::shift, e.flags & eventflags::capsLock))
      e.setUnicodeString(*text);
    e.autorepeat = 1;
    deliver(e);
  }
}

void SimEventPipeline::typeKey(std::int64_t keyCode, int autorepeats) {
  pressKey(keyCode);
  repeatKey(keyCode, autorepeats);
  releaseKey(keyCode);
}

void SimEventPipeline::scrollLines(std::int64_t vertical, std::int64_t horizontal) {
  Event e;
  e.type = EventType::scrollWheel;
  e.flags = hidFlags_.load();
  e.lineDeltaAxis1 = vertical;
  e.lineDeltaAxis2 = horizontal;
  deliver(e);
}

void SimEventPipeline::scrollPoints(double vertical, double horizontal) {
  Event e;
  e.type = EventType::scrollWheel;
  e.flags = hidFlags_.load();
  e.isContinuous = 1;
  e.pointDeltaAxis1 = vertical;
  e.pointDeltaAxis2 = horizontal;
  deliver(e);
}

void SimEventPipeline::click(MouseButton button, Point at) {
  static constexpr std::pair<EventType, EventType> kinds[] = {
      {EventType::leftMouseDown, EventType::leftMouseUp},
      {EventType::rightMouseDown, EventType::rightMouseUp},
      {EventType::otherMouseDown, EventType::otherMouseUp}};
  // Indexed by the enum's order: left, right, other. Down and up share the same flags and
  // location.
  auto [down, up] = kinds[static_cast<int>(button)];
  Event e;
  e.flags = hidFlags_.load();
  e.location = at;
  e.type = down;
  deliver(e);
  e.type = up;
  deliver(e);
}

void SimEventPipeline::disableTaps(EventType reason, Notice notice) {
  std::vector<std::shared_ptr<SimTap>> taps;
  collectTaps(TapLocation::hid, taps);
  std::vector<std::shared_ptr<SimTap>> disabled;
  // Only taps that are enabled now are turned off and told, so a tap already off gets no notice.
  // The HID collection covers both lists.
  for (const auto& tap : taps) {
    if (!tap->isEnabled()) continue;
    tap->setEnabled(false);
    disabled.push_back(tap);
  }
  if (notice == Notice::never) return;
  if (notice == Notice::afterNextEvent) {
    std::lock_guard lock(mutex_);
    for (const auto& tap : disabled) pendingNotices_.emplace_back(tap, reason);
    return;
  }
  // With an immediate notice, each tap is called right away, outside any event's path.
  for (const auto& tap : disabled) {
    Event e;
    e.type = reason;
    invoke(*tap, reason, e);
  }
}

void SimEventPipeline::setSystemHotKeyHook(SystemHotKeyHook hook) {
  std::lock_guard lock(mutex_);
  hotKeyHook_ = std::move(hook);
}

std::vector<DeliveredEvent> SimEventPipeline::delivered() const {
  return delivered_;
}

void SimEventPipeline::clearDelivered() {
  delivered_.clear();
}

}  // namespace orlune::platform::sim
