#pragma once
// Chords that another program holds are asked for again when it may have let go: when
// the focus moves and, while any is waited for, every few seconds (a program that lets
// go of a chord says nothing). A new keyboard mapping asks again too; its owner sees
// to that, as it grabs every chord anew then.

#include <functional>
#include <memory>

#include "platform/subscription.h"
#include "platform/x11/x11_connection.h"

namespace orlune::platform {
class Dispatch;
class Timer;
}  // namespace orlune::platform

namespace orlune::platform::x11 {

class ChordRetry {
 public:
  static constexpr double interval = 10;

  ChordRetry(X11Connection& connection, Dispatch& dispatch, std::function<void()> retry);
  ~ChordRetry();
  ChordRetry(const ChordRetry&) = delete;
  ChordRetry& operator=(const ChordRetry&) = delete;

  // Whether a chord is waited for; nothing is asked again while none is.
  void setWaiting(bool waiting);
  bool isWaiting() const { return waiting_; }

 private:
  Dispatch& dispatch_;
  std::function<void()> retry_;
  bool waiting_ = false;
  std::shared_ptr<Timer> timer_;
  Subscription focus_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orlune::platform::x11
