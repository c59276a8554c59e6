/*
 * Calls the retry callback, while waiting is set, on two triggers: a change of the root's
 * active-window property, and a repeating timer of interval seconds that setWaiting starts and
 * stops.
 */
#include "platform/x11/x11_chord_retry.h"

#include "platform/dispatch.h"

namespace orlune::platform::x11 {

ChordRetry::ChordRetry(X11Connection& connection, Dispatch& dispatch, std::function<void()> retry)
    : dispatch_(dispatch), retry_(std::move(retry)) {
  const xcb_atom_t activeWindow = connection.ewmh()._NET_ACTIVE_WINDOW;
  focus_ = connection.onRootPropertyChange([this, activeWindow](xcb_atom_t property) {
    if (waiting_ && property == activeWindow) retry_();
  });
}

ChordRetry::~ChordRetry() {
  *alive_ = false;
  if (timer_) timer_->invalidate();
}

void ChordRetry::setWaiting(bool waiting) {
  if (waiting == waiting_) return;
  waiting_ = waiting;
  if (!waiting) {
    if (timer_) timer_->invalidate();
    timer_.reset();
    return;
  }
  // The tick holds only a weak pointer to alive_, which expires with the object, so a tick after
  // destruction does nothing.
  timer_ = dispatch_.scheduleTimer(interval, true, [this, alive = std::weak_ptr<bool>(alive_)] {
    if (!alive.expired() && waiting_) retry_();
  });
}

}  // namespace orlune::platform::x11
