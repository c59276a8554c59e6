#pragma once
// Global input events, event taps and event posting. Key codes, flag bits, event
// types and field numbers are the platform's own values.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>
#include <string_view>

#include "platform/geometry.h"

namespace orlune::platform {

class RunLoop;

using EventFlags = std::uint64_t;

namespace eventflags {
inline constexpr EventFlags capsLock = 0x10000;
inline constexpr EventFlags shift = 0x20000;
inline constexpr EventFlags control = 0x40000;
inline constexpr EventFlags option = 0x80000;
inline constexpr EventFlags command = 0x100000;
inline constexpr EventFlags numericPad = 0x200000;
inline constexpr EventFlags help = 0x400000;
inline constexpr EventFlags function = 0x800000;
// The four a shortcut is made of.
inline constexpr EventFlags shortcutModifiers = command | option | control | shift;
// The device-independent bits (16 to 31).
inline constexpr EventFlags deviceIndependentMask = 0xFFFF0000;
}  // namespace eventflags

enum class EventType : std::uint32_t {
  null = 0,
  leftMouseDown = 1,
  leftMouseUp = 2,
  rightMouseDown = 3,
  rightMouseUp = 4,
  mouseMoved = 5,
  keyDown = 10,
  keyUp = 11,
  flagsChanged = 12,
  scrollWheel = 22,
  otherMouseDown = 25,
  otherMouseUp = 26,
  tapDisabledByTimeout = 0xFFFFFFFE,
  tapDisabledByUserInput = 0xFFFFFFFF,
};

using EventMask = std::uint64_t;
constexpr EventMask eventMaskBit(EventType type) {
  auto t = static_cast<std::uint32_t>(type);
  return t < 64 ? EventMask{1} << t : 0;
}

// The integer and double fields of an event, by the platform's field numbers.
enum class EventField : std::uint32_t {
  keyboardEventAutorepeat = 8,
  keyboardEventKeycode = 9,
  keyboardEventKeyboardType = 10,
  scrollWheelEventDeltaAxis1 = 11,
  scrollWheelEventDeltaAxis2 = 12,
  eventSourceUserData = 42,
  scrollWheelEventIsContinuous = 88,
  scrollWheelEventPointDeltaAxis1 = 96,
  scrollWheelEventPointDeltaAxis2 = 97,
};

// One input event. A plain value, cheap to copy; no allocation.
struct Event {
  EventType type = EventType::null;
  EventFlags flags = 0;
  std::int64_t keyCode = 0;
  std::int64_t autorepeat = 0;
  std::int64_t keyboardType = 40;
  std::int64_t sourceUserData = 0;
  // Scrolling: line deltas (discrete wheels) and point deltas (continuous devices).
  std::int64_t isContinuous = 0;
  std::int64_t lineDeltaAxis1 = 0, lineDeltaAxis2 = 0;
  double pointDeltaAxis1 = 0, pointDeltaAxis2 = 0;
  Point location;
  // The text the key types, as the keyboard produced it (at most four UTF-16 units).
  std::array<char16_t, 4> unicode{};
  std::uint8_t unicodeLength = 0;

  std::int64_t integerValueField(EventField field) const;
  double doubleValueField(EventField field) const;
  void setIntegerValueField(EventField field, std::int64_t value);
  std::u16string_view unicodeString() const { return {unicode.data(), unicodeLength}; }
  void setUnicodeString(std::u16string_view text);
  friend bool operator==(const Event&, const Event&) = default;
};

enum class TapLocation { hid = 0, session = 1 };
enum class TapPlacement { headInsert = 0, tailAppend = 1 };

enum class TapVerdict { pass, swallow };

// Called with the tap's context pointer, which the tap does not own. The callback may
// change the event it passes on.
using TapCallback = TapVerdict (*)(EventType type, Event& event, void* context);

// An active filter on the global event stream. It sees events only while enabled and
// scheduled on a run loop, and then on that run loop's thread.
class EventTap {
 public:
  virtual ~EventTap() = default;
  virtual void setEnabled(bool enabled) = 0;
  virtual bool isEnabled() const = 0;
  // Schedules the tap's source on a run loop (null: unscheduled).
  virtual void schedule(std::shared_ptr<RunLoop> runLoop) = 0;
  // The tap sees nothing more, ever.
  virtual void invalidate() = 0;
};

class EventTaps {
 public:
  virtual ~EventTaps() = default;
  // Null when the process may not watch global input.
  virtual std::shared_ptr<EventTap> createTap(TapLocation location, TapPlacement placement,
                                              EventMask mask, TapCallback callback,
                                              void* context) = 0;
  // The modifiers physically held now (the hardware state).
  virtual EventFlags hidFlagsState() const = 0;

  // Where taps can only watch keys and not take them (the event has already gone to
  // the focused window), the program names the chords it takes for itself and says
  // when it wants the input to itself. Elsewhere a tap's verdict does this, and these
  // do nothing.
  struct Chord {
    std::int64_t keyCode = 0;
    EventFlags flags = 0;  // shortcut modifiers
    friend bool operator==(const Chord&, const Chord&) = default;
  };
  virtual void reserveChords(std::span<const Chord> chords) { (void)chords; }
  // The reserved chords this program holds now (not those another program holds).
  virtual std::vector<Chord> heldChords() const { return {}; }
  enum class Hold {
    none,
    // Every key and the pointer's buttons go to the program's taps only.
    keysAndPointer,
    // Every key goes to the program's own focused window, none to the desktop.
    keysToOwnWindows,
  };
  // False when another program holds the input (the hold is then none).
  virtual bool hold(Hold what) { (void)what; return true; }
  // While the program types into the focused window: the keys the person types from
  // now on reach no window, and no tap, until the typing hold ends; they then come in
  // the order typed, after what the program posted meanwhile. Keys that reached the
  // window after the event being handled are taken back and come with them. False when
  // the keys cannot be held (the program then types as they come).
  // Where a key reaches the window before the taps see it, one that cannot be taken back
  // (a Return a terminal has sent) may have come after the event being handled: what the
  // program posted for that event then never goes out, the text stays as typed, and
  // whenAbandoned is called (the hold goes on until released).
  virtual bool holdTyping(std::function<void()> whenAbandoned) {
    (void)whenAbandoned;
    return false;
  }
  virtual void releaseTyping() {}
  // Where a key reaches the window before the taps see it: the next key the person types
  // is to reach the taps first, and the window only when they pass it, as elsewhere every
  // key does. It holds for one key; asked again while that key is handled, for the next
  // one too. Elsewhere these do nothing.
  virtual void holdNextKey() {}
  virtual void letNextKeyGo() {}
};

// Synthetic events posted on the program's behalf.
class EventPoster {
 public:
  virtual ~EventPoster() = default;
  // A key event as the keyboard would make it, text included; no flags set.
  virtual Event makeKeyboardEvent(std::int64_t keyCode, bool keyDown) const = 0;
  // The event enters the event stream at that location, after the event being handled.
  virtual void post(const Event& event, TapLocation location) = 0;
  // Calls whenRead once the focused window has read the paste the program posted last
  // (its paste chord asks the window to fetch the pasteboard, which it may do after
  // keys already on their way): at once when there is none unread or no way to tell,
  // otherwise on a later turn of the main queue.
  virtual void afterPasteRead(std::function<void()> whenRead) { whenRead(); }
};

}  // namespace orlune::platform
