#pragma once
// SIGINT and SIGTERM as a call on the main thread. The handler only writes the signal's
// number to a socket that the event loop watches; everything else runs on the loop.
// A second signal of the same kind, once the first was caught, ends the process as if
// nothing were installed, so a shut-down that hangs can still be interrupted.

#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace orlune::platform::linux_platform {

class QuitSignals {
 public:
  // One at a time per process; made on the thread that runs Qt's event loop.
  explicit QuitSignals(std::function<void(int signal)> onSignal);
  // Puts back the handlers that were there before.
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // False when the socket or the handlers could not be set up.
  bool isActive() const { return active_; }

 private:
  void drain();

  std::function<void(int)> onSignal_;
  int fds_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
  struct sigaction previousInt_ {};
  struct sigaction previousTerm_ {};
  bool active_ = false;
};

}  // namespace orlune::platform::linux_platform
