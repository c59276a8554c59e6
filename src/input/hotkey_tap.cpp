/*
 * Runs the main global event tap. start creates the tap at the HID location, falls back to the
 * session location, and schedules it on the main run loop. It then tries to start a
 * ShortcutCaptureTap, whose actions come back through performCaptured. Every event enters through
 * tapCallback and handle, which let marked synthetic events through and send key-downs, modifier
 * changes and scrolling to their own handlers. Those handlers decide pass or swallow at once but
 * defer engine and callback work through later. commandKeyDown_ and scrollAccumulator_ carry state
 * from one event to the next.
 */
#include "input/hotkey_tap.h"

#include <algorithm>
#include <cmath>

#include "app/defaults.h"
#include "input/key_codes.h"
#include "input/launcher_hotkey.h"
#include "input/synthetic_event.h"
#include "platform/dispatch.h"
#include "platform/feedback.h"
#include "platform/run_loop.h"
#include "platform/services.h"
#include "platform/workspace.h"
#include "switcher/switcher_engine.h"

namespace orlune::input {

using platform::Event;
using platform::EventField;
using platform::EventFlags;
using platform::EventType;
using platform::TapVerdict;

namespace {

// Absolute value as unsigned, so the most negative int64 maps to 2^63 instead of overflowing on
// negation; -5 gives 5.
std::uint64_t magnitude(std::int64_t v) {
  return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

// Records which tap location was used, tagged with the main bundle identifier when the workspace
// service gives one and "orlune" otherwise. Without a logger it does nothing.
void logTapCreated(bool hid) {
  const auto& s = platform::services();
  if (!s.logger) return;
  std::string subsystem = "orlune";
  if (s.workspace) subsystem = s.workspace->mainBundleIdentifier().value_or(subsystem);
  // A note that all went well: logged as information, not as an error.
  s.logger->log(platform::LogLevel::info, subsystem, "hotkey",
                hid ? "event tap created (HID=true)" : "event tap created (HID=false)");
}

}  // namespace

HotKeyTap::HotKeyTap(switcher::SwitcherEngine& engine) : engine_(engine) {}

HotKeyTap::~HotKeyTap() {
  stop();
}

// Returns true at once while already running. With no event-tap service it returns false without
// calling onPermissionDenied. A capture tap that fails to start does not fail this call; it only
// leaves shortcutTap_ empty.
bool HotKeyTap::start() {
  if (tap_) return true;
  const auto& s = platform::services();
  // A system without event taps has no permission that could bring them.
  if (!s.eventTaps) return false;
  auto tap = s.eventTaps->createTap(platform::TapLocation::hid, platform::TapPlacement::headInsert,
                                    eventMask, &tapCallback, this);
  bool hid = tap != nullptr;
  if (!tap) {
    tap = s.eventTaps->createTap(platform::TapLocation::session, platform::TapPlacement::headInsert,
                                 eventMask, &tapCallback, this);
  }
  logTapCreated(hid);
  // Failing to get either tap location, or having no thread service, is reported as a permission
  // problem.
  if (!tap || !s.threads) {
    if (onPermissionDenied) onPermissionDenied();
    return false;
  }
  auto mainLoop = s.threads->mainRunLoop();
  tap->schedule(mainLoop);
  tap->setEnabled(true);
  tap_ = std::move(tap);
  runLoopSource_ = std::move(mainLoop);

  // The callback holds a weak pointer because a strong one would form a cycle: this object owns
  // shortcutTap_, which owns the callback.
  std::weak_ptr<HotKeyTap> weak = weak_from_this();
  auto capture = std::make_shared<ShortcutCaptureTap>(&ShortcutCaptureTap::currentConfiguration,
                                                      ShortcutCaptureTap::hidFlags(),
                                                      [weak](ShortcutCaptureTap::Action action) {
                                                        if (auto self = weak.lock())
                                                          self->performCaptured(action);
                                                      });
  // Only a started capture tap is kept. While shortcutTap_ is set, keyDown and flagsChanged leave
  // Command-Tab, the launcher shortcut and the commit on Command release to it.
  if (capture->start()) shortcutTap_ = std::move(capture);
  return true;
}

// Stops the capture tap first, then disables, unschedules and invalidates the main tap. Clearing
// commandKeyDown_ keeps a Command press seen before stop from counting after a later start. With
// nothing running, only that flag changes.
void HotKeyTap::stop() {
  if (shortcutTap_) {
    shortcutTap_->stop();
    shortcutTap_.reset();
  }
  if (tap_) tap_->setEnabled(false);
  if (tap_ && runLoopSource_) tap_->schedule(nullptr);
  // Letting go of the tap ends it for good; a later start makes a new one.
  if (tap_) tap_->invalidate();
  tap_.reset();
  runLoopSource_.reset();
  commandKeyDown_ = false;
}

// Runs on the dispatch queue, posted there by the capture tap. A release commits only if the
// switcher is still visible.
void HotKeyTap::performCaptured(ShortcutCaptureTap::Action action) {
  switch (action.kind) {
    case ShortcutCaptureTap::Action::Kind::step:
      engine_.step(action.forward);
      break;
    case ShortcutCaptureTap::Action::Kind::release:
      if (engine_.isVisible()) engine_.commit();
      break;
    case ShortcutCaptureTap::Action::Kind::launcher:
      if (onLauncherHotKey) onLauncherHotKey();
      break;
  }
}

// The context is the raw this given to createTap. The destructor calls stop, which invalidates the
// tap before the object goes away.
TapVerdict HotKeyTap::tapCallback(EventType type, Event& event, void* context) {
  if (!context) return TapVerdict::pass;
  return static_cast<HotKeyTap*>(context)->handle(type, event);
}

TapVerdict HotKeyTap::handle(EventType type, Event& event) {
  // Events this program posts itself carry a mark and pass untouched, so they cannot fire
  // shortcuts again.
  if (OrluneSyntheticEvent::isMarked(event)) return TapVerdict::pass;
  switch (type) {
    case EventType::leftMouseDown:
    case EventType::rightMouseDown:
    case EventType::otherMouseDown:
      if (onMouseDown) onMouseDown();
      return TapVerdict::pass;
    case EventType::keyDown:
      return keyDown(event);
    case EventType::flagsChanged:
      return flagsChanged(event);
    case EventType::scrollWheel:
      return scroll(event);
    case EventType::tapDisabledByTimeout:
    // The system disabled the tap, so Command may have changed unseen. It is re-read from the HID
    // flags before the tap is re-enabled.
    case EventType::tapDisabledByUserInput: {
      const auto* taps = platform::services().eventTaps;
      commandKeyDown_ = taps && (taps->hidFlagsState() & modifier::command);
      if (tap_) tap_->setEnabled(true);
      return TapVerdict::pass;
    }
    default:
      return TapVerdict::pass;
  }
}

void HotKeyTap::globalCommandFired() {
  if (onGlobalCommandFired) onGlobalCommandFired();
}

// Capturing shared_from_this keeps the tap alive until the action runs, which is why the tap must
// be owned by a shared pointer.
void HotKeyTap::later(std::function<void(HotKeyTap&)> action) {
  platform::dispatch().async(
      [self = shared_from_this(), action = std::move(action)] { action(*self); });
}

// The checks run in a fixed order: Command-Tab, the launcher shortcut, window commands,
// onTypedKeyDown, and last the switcher's own keys.
TapVerdict HotKeyTap::keyDown(Event& event) {
  const std::int64_t keyCode = event.integerValueField(EventField::keyboardEventKeycode);
  const bool autorepeat = event.integerValueField(EventField::keyboardEventAutorepeat) != 0;
  const EventFlags flags = event.flags;
  const bool switcherEnabled = settings::switcherEnabled();
  const bool isTab = keyCode == keycode::tab;
  EventFlags hid = 0;
  if (isTab) {
    const auto* taps = platform::services().eventTaps;
    hid = taps ? taps->hidFlagsState() : 0;
  }
  // Command counts as held if the event flags, the last flagsChanged, or (for Tab only) the
  // physical HID state says so. Shift counts the same way, minus the flagsChanged source.
  const bool commandHeld =
      (flags & modifier::command) || commandKeyDown_ || (hid & modifier::command);
  const bool shiftHeld = (flags & modifier::shift) || (hid & modifier::shift);
  const bool switchKey = isTab && switcherEnabled && commandHeld;

  std::optional<LauncherHotKey> launcher;
  // The launcher shortcut is read lazily, at most once per event, and only when a branch needs it.
  auto launcherMatches = [&] {
    if (!launcher) launcher = LauncherHotKey::current();
    return launcher->matches(keyCode, flags);
  };

  // The capture tap owns Command-Tab and the launcher shortcut while it runs.
  if (shortcutTap_ && (switchKey || launcherMatches())) return TapVerdict::pass;

  // An autorepeated Command-Tab is still swallowed but does not step again, so holding Tab does
  // not race through the list.
  if (switchKey) {
    globalCommandFired();
    if (!autorepeat) later([forward = !shiftHeld](HotKeyTap& t) { t.engine_.step(forward); });
    return TapVerdict::swallow;
  }

  // When shouldHandleLauncherHotKey declines, the key passes to the frontmost app. With no
  // predicate set, the key is taken.
  if (!autorepeat && launcherMatches()) {
    if (shouldHandleLauncherHotKey && !shouldHandleLauncherHotKey()) return TapVerdict::pass;
    globalCommandFired();
    later([](HotKeyTap& t) {
      if (t.onLauncherHotKey) t.onLauncherHotKey();
    });
    return TapVerdict::swallow;
  }

  // A declined window command falls through to the typed-key and switcher checks below.
  if (auto command = windows::WindowCommand::command(keyCode, flags)) {
    if (!shouldHandleWindowCommand || shouldHandleWindowCommand(*command)) {
      globalCommandFired();
      later([command = *command](HotKeyTap& t) {
        if (t.onWindowCommand) t.onWindowCommand(command);
      });
      return TapVerdict::swallow;
    }
  }

  // onTypedKeyDown sees every key not claimed above, including keys switcherKey would otherwise
  // handle.
  if (onTypedKeyDown && onTypedKeyDown(event, keyCode)) return TapVerdict::swallow;
  if (!switcherEnabled || !engine_.isVisible()) return TapVerdict::pass;
  return switcherKey(keyCode, autorepeat, commandHeld, shiftHeld);
}

// Reached only while the switcher is visible. Arrows move by one even on autorepeat, but Tab and
// grave step only on the first press. H and Q act only with Command held; otherwise they pass.
TapVerdict HotKeyTap::switcherKey(std::int64_t keyCode, bool autorepeat, bool commandHeld,
                                  bool shiftHeld) {
  auto move = [this](std::int64_t by) {
    later([by](HotKeyTap& t) { t.engine_.move(by); });
    return TapVerdict::swallow;
  };
  auto step = [&](bool forward) {
    if (!autorepeat) later([forward](HotKeyTap& t) { t.engine_.step(forward); });
    return TapVerdict::swallow;
  };
  switch (keyCode) {
    case keycode::rightArrow:
    case keycode::downArrow:
      return move(1);
    case keycode::leftArrow:
    case keycode::upArrow:
      return move(-1);
    case keycode::returnKey:
    case keycode::keypadEnter:
      later([](HotKeyTap& t) { t.engine_.commit(); });
      return TapVerdict::swallow;
    case keycode::escape:
      later([](HotKeyTap& t) { t.engine_.cancel(); });
      return TapVerdict::swallow;
    case keycode::h:
      if (!commandHeld) return TapVerdict::pass;
      later([](HotKeyTap& t) { t.engine_.hideSelected(); });
      return TapVerdict::swallow;
    case keycode::q:
      if (!commandHeld) return TapVerdict::pass;
      later([](HotKeyTap& t) { t.engine_.quitSelected(); });
      return TapVerdict::swallow;
    case keycode::tab:
      return step(!shiftHeld);
    case keycode::grave:
      // Grave alone steps backward, Shift-grave forward.
      return step(shiftHeld);
    default:
      return TapVerdict::pass;
  }
}

// With Command up, every modifier change commits a visible switcher. While the capture tap runs,
// that commit comes from its release action through performCaptured instead.
TapVerdict HotKeyTap::flagsChanged(const Event& event) {
  commandKeyDown_ = (event.flags & modifier::command) != 0;
  if (!shortcutTap_ && !commandKeyDown_) {
    later([](HotKeyTap& t) {
      if (t.engine_.isVisible()) t.engine_.commit();
    });
  }
  return TapVerdict::pass;
}

TapVerdict HotKeyTap::scroll(const Event& event) {
  // Once past this check, every scroll is swallowed, even one that moves nothing.
  if (!engine_.isVisible() || !settings::mouseScrollNavigationEnabled()) return TapVerdict::pass;
  if (event.integerValueField(EventField::scrollWheelEventIsContinuous) != 0) {
    double h = event.doubleValueField(EventField::scrollWheelEventPointDeltaAxis2);
    double v = event.doubleValueField(EventField::scrollWheelEventPointDeltaAxis1);
    // The axis with the larger movement wins; on a tie the horizontal one does.
    double delta = std::fabs(h) >= std::fabs(v) ? h : v;
    // A broken device's infinite or undefined delta would poison the accumulator.
    if (std::isfinite(delta)) {
      // Subtracting makes a negative delta move forward. For example, starting from 0, a delta of
      // -95 makes the accumulator 95. fmod gives 15, steps is (95-15)/40 = 2, so move(2) runs and
      // 15 is kept. A delta of +95 instead gives -15 kept and move(-2).
      scrollAccumulator_ -= delta;
      if (std::fabs(scrollAccumulator_) >= continuousScrollStep) {
        // Whole steps toward zero; the remainder keeps the accumulator's sign.
        double remainder = std::fmod(scrollAccumulator_, continuousScrollStep);
        double steps = (scrollAccumulator_ - remainder) / continuousScrollStep;
        scrollAccumulator_ = remainder;
        steps = std::clamp(steps, -static_cast<double>(maxScrollSteps),
                           static_cast<double>(maxScrollSteps));
        auto count = static_cast<std::int64_t>(steps);
        if (count != 0) later([count](HotKeyTap& t) { t.engine_.move(count); });
      }
    }
  } else {
    // A discrete wheel moves one item per event whatever the delta size, and a positive delta
    // moves back. Clearing the accumulator keeps an old continuous remainder from adding to later
    // trackpad scrolling.
    std::int64_t h = event.integerValueField(EventField::scrollWheelEventDeltaAxis2);
    std::int64_t v = event.integerValueField(EventField::scrollWheelEventDeltaAxis1);
    std::int64_t delta = magnitude(h) >= magnitude(v) ? h : v;
    if (delta > 0) later([](HotKeyTap& t) { t.engine_.move(-1); });
    if (delta < 0) later([](HotKeyTap& t) { t.engine_.move(1); });
    scrollAccumulator_ = 0;
  }
  return TapVerdict::swallow;
}

}  // namespace orlune::input
