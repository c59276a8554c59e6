#pragma once
// The seconds before a timed capture, counted once a second on the main queue and
// shown in the status item; the completion runs once when the count reaches zero.

#include <functional>
#include <memory>

#include "platform/dispatch.h"

namespace orlune::screenshot {

class TimedCaptureCountdown : public std::enable_shared_from_this<TimedCaptureCountdown> {
 public:
  // Use through a shared pointer: the timer holds the countdown weakly.
  TimedCaptureCountdown(int seconds, std::function<void()> completion);
  ~TimedCaptureCountdown();
  TimedCaptureCountdown(const TimedCaptureCountdown&) = delete;
  TimedCaptureCountdown& operator=(const TimedCaptureCountdown&) = delete;

  // Shows the seconds left and starts the one-second timer.
  void start();
  // Stops the timer and gives the status item its icon back; the completion never runs.
  void cancel();

  int remaining() const { return remaining_; }
  bool isRunning() const { return timer_ != nullptr; }

 private:
  void tick();
  void updateLabel() const;

  std::shared_ptr<platform::Timer> timer_;
  int remaining_;
  std::function<void()> completion_;
};

}  // namespace orlune::screenshot
