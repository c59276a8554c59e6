/*
 * Counts down on a repeating one-second timer, showing the remaining seconds in the status bar; at
 * zero it stops the timer, restores the icon and runs the completion.
 */
#include "screenshot/timed_capture_countdown.h"

#include "app/status_bar_controller.h"
#include "platform/services.h"

namespace orlune::screenshot {

TimedCaptureCountdown::TimedCaptureCountdown(int seconds, std::function<void()> completion)
    : remaining_(seconds), completion_(std::move(completion)) {}

TimedCaptureCountdown::~TimedCaptureCountdown() {
  if (timer_) timer_->invalidate();
}

void TimedCaptureCountdown::start() {
  updateLabel();
  if (timer_) timer_->invalidate();
  // The timer holds only a weak reference, so a countdown no one keeps stops ticking.
  timer_ = platform::dispatch().scheduleTimer(1.0, true, [weak = weak_from_this()] {
    if (auto self = weak.lock()) self->tick();
  });
}

void TimedCaptureCountdown::tick() {
  remaining_ -= 1;
  // With 5 seconds the label shows 5 at start, then 4 to 1, and the fifth tick completes; a start
  // of 0 or less completes on the first tick.
  if (remaining_ <= 0) {
    cancel();
    // The completion may let go of this countdown; it stays alive through the caller's
    // lock of it.
    if (completion_) completion_();
  } else {
    updateLabel();
  }
}

void TimedCaptureCountdown::updateLabel() const {
  if (auto* status = app::StatusBarController::shared()) status->showCountdown(remaining_);
}

void TimedCaptureCountdown::cancel() {
  if (timer_) timer_->invalidate();
  timer_ = nullptr;
  if (auto* status = app::StatusBarController::shared()) status->restoreIcon();
}

}  // namespace orlune::screenshot
