/*
 * Runs a second key tap on its own thread and run loop, watching only key-downs and modifier
 * changes, for Command-Tab and the launcher shortcut. start launches the thread and waits for it
 * to publish its run loop through a StartHandshake. A thread that comes up late finds the
 * handshake abandoned and tears its tap down. Each event goes through State::action, which tracks
 * whether a Command-Tab switch is under way, and the resulting actions are posted through
 * dispatch_ to perform_. While a switch is under way, a repeating timer polls the physical Command
 * state so that a missed release still ends it.
 */
#include "input/shortcut_capture_tap.h"

#include "app/defaults.h"
#include "input/synthetic_event.h"
#include "platform/run_loop.h"
#include "platform/services.h"

namespace orlune::input {

using platform::Event;
using platform::EventField;
using platform::EventType;
using platform::TapVerdict;

namespace {
constexpr platform::EventMask captureMask =
    platform::eventMaskBit(EventType::keyDown) | platform::eventMaskBit(EventType::flagsChanged);
}  // namespace

// Any flagsChanged with Command up ends a switch, but yields a release only if one was under way,
// so Command taps outside a switch produce nothing. Tab with Command starts or continues a switch;
// Shift makes the step go backward. The launcher shortcut leaves switching as it is.
std::optional<ShortcutCaptureTap::Action> ShortcutCaptureTap::State::action(
    EventType type, std::int64_t keyCode, platform::EventFlags flags, bool switcherEnabled,
    const LauncherHotKey& launcher) {
  if (type == EventType::flagsChanged && !(flags & modifier::command)) return release();
  if (type != EventType::keyDown) return std::nullopt;
  if (keyCode == keycode::tab && switcherEnabled && (flags & modifier::command)) {
    switching = true;
    return Action::step(!(flags & modifier::shift));
  }
  if (launcher.matches(keyCode, flags)) return Action::launcher();
  return std::nullopt;
}

std::optional<ShortcutCaptureTap::Action> ShortcutCaptureTap::State::release() {
  if (!switching) return std::nullopt;
  switching = false;
  return Action::release();
}

ShortcutCaptureTap::Configuration ShortcutCaptureTap::currentConfiguration() {
  return {settings::switcherEnabled(), LauncherHotKey::current()};
}

// The service pointer is captured once. With no event-tap service, the physical flags always read
// as zero.
ShortcutCaptureTap::FlagsProvider ShortcutCaptureTap::hidFlags() {
  platform::EventTaps* taps = platform::services().eventTaps;
  return [taps] { return taps ? taps->hidFlagsState() : platform::EventFlags{0}; };
}

ShortcutCaptureTap::ShortcutCaptureTap(ConfigurationProvider configuration,
                                       FlagsProvider physicalFlags, Perform perform)
    : configuration_(std::move(configuration)),
      physicalFlags_(std::move(physicalFlags)),
      perform_(std::move(perform)),
      taps_(platform::services().eventTaps),
      threads_(platform::services().threads),
      dispatch_(platform::services().dispatch) {}

// There is no restart after stop or after a timed-out start, because stopped_ stays true.
bool ShortcutCaptureTap::start() {
  if (stopped_.load()) return false;
  if (runLoop_) return true;
  if (!taps_ || !threads_ || !dispatch_) return false;
  // Shared with the thread, which may outlive this call.
  auto handshake = std::make_shared<StartHandshake>();
  bool launched =
      threads_->startThread("orlune.shortcut-capture", platform::ThreadPriority::userInteractive,
                            [self = shared_from_this(), handshake] { self->run(*handshake); });
  // Without a thread nobody would ever signal: give up at once.
  if (!launched) return false;
  // On timeout the thread may be just about to publish. Taking the mutex settles the race: either
  // it already published and start goes on, or it will find abandoned set and clean up.
  if (!threads_->waitForSignal(handshake->signal, startTimeout)) {
    std::lock_guard lock(handshake->mutex);
    if (!handshake->published) {
      // The main tap takes Command-Tab from now on: this one must never run beside it.
      handshake->abandoned = true;
      stopped_.store(true);
      return false;
    }
  }
  // runLoop_ is still null here when the thread signalled after failing to create any tap.
  std::lock_guard lock(handshake->mutex);
  return runLoop_ != nullptr;
}

// Runs on the capture thread and returns only after loop->run ends. The timer is then stopped, and
// the tap disabled and invalidated, on the same thread that created them.
void ShortcutCaptureTap::run(StartHandshake& handshake) {
  auto abandoned = [&handshake] {
    std::lock_guard lock(handshake.mutex);
    return handshake.abandoned;
  };
  if (!abandoned()) {
    tap_ = taps_->createTap(platform::TapLocation::hid, platform::TapPlacement::headInsert,
                            captureMask, &tapCallback, this);
    if (!tap_) {
      tap_ = taps_->createTap(platform::TapLocation::session, platform::TapPlacement::headInsert,
                              captureMask, &tapCallback, this);
    }
  }
  if (!tap_) {
    handshake.signal.release();
    return;
  }
  auto loop = threads_->currentRunLoop();
  {
    std::lock_guard lock(handshake.mutex);
    // Publishing and the abandoned check share one mutex, so start and this thread always agree on
    // a single outcome.
    if (handshake.abandoned) {
      // Came up too late: the tap was never enabled, so it saw nothing.
      tap_->invalidate();
      tap_.reset();
      return;
    }
    tap_->schedule(loop);
    runLoop_ = loop;
    tap_->setEnabled(true);
    handshake.published = true;
  }
  handshake.signal.release();
  loop->run();
  stopReleaseRecovery();
  tap_->setEnabled(false);
  tap_->schedule(nullptr);
  tap_->invalidate();
}

// exchange lets only the first call act. Stopping the timer and the loop is queued onto the
// capture run loop so it happens on the thread that owns them, and wakeUp makes an idle loop
// notice the queued block. The block's shared pointer keeps this object alive until the block
// runs.
void ShortcutCaptureTap::stop() {
  if (stopped_.exchange(true)) return;
  if (!runLoop_) {
    stopReleaseRecovery();
    return;
  }
  auto loop = std::move(runLoop_);
  runLoop_.reset();
  loop->perform([self = shared_from_this(), loop] {
    self->stopReleaseRecovery();
    loop->stop();
  });
  loop->wakeUp();
}

TapVerdict ShortcutCaptureTap::tapCallback(EventType type, Event& event, void* context) {
  if (!context) return TapVerdict::pass;
  return static_cast<ShortcutCaptureTap*>(context)->handle(type, event);
}

// Runs on the capture thread. A tap disabled by the system is re-enabled, and the notice passes.
TapVerdict ShortcutCaptureTap::handle(EventType type, Event& event) {
  if (type == EventType::tapDisabledByTimeout || type == EventType::tapDisabledByUserInput) {
    if (tap_) tap_->setEnabled(true);
    return TapVerdict::pass;
  }
  if (OrluneSyntheticEvent::isMarked(event)) return TapVerdict::pass;

  std::int64_t keyCode = event.integerValueField(EventField::keyboardEventKeycode);
  Configuration config = configuration_();
  platform::EventFlags flags = event.flags;
  bool autorepeat = event.integerValueField(EventField::keyboardEventAutorepeat) != 0;
  // Tab key-downs take only Command and Shift from the physical state. Tab therefore counts as
  // Command-Tab while Command is physically held, even if the event's own flags lack it.
  bool tabDown = type == EventType::keyDown && keyCode == keycode::tab;
  if (tabDown) flags |= physicalFlags_() & (modifier::command | modifier::shift);

  // Autorepeats still update the state and are swallowed below, but they post no action, so
  // holding Tab steps once.
  if (auto action = state_.action(type, keyCode, flags, config.switcherEnabled, config.launcher);
      action && !autorepeat) {
    enqueue(*action);
  }
  // Runs after every event, so the recovery timer starts when a switch begins and stops when it
  // ends.
  updateReleaseRecovery();

  // Modifier changes are never swallowed.
  if (type != EventType::keyDown) return TapVerdict::pass;
  if (tabDown && config.switcherEnabled && (flags & modifier::command)) return TapVerdict::swallow;
  return config.launcher.matches(keyCode, flags) ? TapVerdict::swallow : TapVerdict::pass;
}

// Holds a weak pointer. An action whose tap is gone or stopped by the time it runs is dropped.
void ShortcutCaptureTap::enqueue(Action action) {
  std::weak_ptr<ShortcutCaptureTap> weak = weak_from_this();
  dispatch_->async([weak, action] {
    auto self = weak.lock();
    if (!self || self->stopped_.load()) return;
    if (self->perform_) self->perform_(action);
  });
}

// The repeating timer goes on the calling thread's run loop, which is the capture thread's. slot
// lets the callback invalidate its own timer once the tap object is gone, since nothing else then
// holds it.
void ShortcutCaptureTap::updateReleaseRecovery() {
  if (!state_.switching) {
    stopReleaseRecovery();
    return;
  }
  if (releaseRecoveryTimer_) return;
  std::weak_ptr<ShortcutCaptureTap> weak = weak_from_this();
  auto slot = std::make_shared<std::weak_ptr<platform::Timer>>();
  releaseRecoveryTimer_ =
      threads_->currentRunLoop()->addTimer(releaseRecoveryInterval, true, [weak, slot] {
        if (auto self = weak.lock()) {
          self->releaseRecoveryTick();
        } else if (auto timer = slot->lock()) {
          timer->invalidate();
        }
      });
  *slot = releaseRecoveryTimer_;
}

// Each tick also re-enables a tap the system disabled. Once Command is physically up during a
// switch, the tick sends the release the tap never saw, and the timer stops itself.
void ShortcutCaptureTap::releaseRecoveryTick() {
  if (tap_ && !tap_->isEnabled()) tap_->setEnabled(true);
  if (!(physicalFlags_() & modifier::command) && state_.switching) {
    state_.switching = false;
    enqueue(Action::release());
    stopReleaseRecovery();
  }
}

void ShortcutCaptureTap::stopReleaseRecovery() {
  if (releaseRecoveryTimer_) releaseRecoveryTimer_->invalidate();
  releaseRecoveryTimer_.reset();
}

}  // namespace orlune::input
