#pragma once
// Run loops and named threads. A run loop belongs to one thread: that thread runs it,
// any thread may hand it work or stop it. Event taps are scheduled on run loops.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dispatch.h"

namespace orlune::platform {

class RunLoop {
 public:
  virtual ~RunLoop() = default;
  // Runs the loop on the calling thread (its owner) until stop().
  virtual void run() = 0;
  // Makes run() return; any thread.
  virtual void stop() = 0;
  // Queues a block to run on the loop's thread, in order; any thread.
  virtual void perform(Task task) = 0;
  virtual void wakeUp() = 0;
  // Runs the task on the loop's thread and waits for it. Returns false, without
  // running it, when the loop has finished running.
  virtual bool performAndWait(const Task& task) = 0;
  // A timer on this loop; called on the loop's thread.
  virtual std::shared_ptr<Timer> addTimer(double interval, bool repeats, Task task) = 0;
  virtual bool isCurrent() const = 0;
};

// Who decides when a thread run loop's timers are due: null means the loop's own
// monotonic clock; the simulated desktop supplies its virtual clock.
class RunLoopClock {
 public:
  virtual ~RunLoopClock() = default;
  // Calls fire once the given time has passed; fire hands the work to the loop.
  virtual void after(double seconds, Task fire) = 0;
};

// The run loop of a thread other than the main one.
class ThreadRunLoop final : public RunLoop, public std::enable_shared_from_this<ThreadRunLoop> {
 public:
  explicit ThreadRunLoop(RunLoopClock* clock = nullptr);
  ~ThreadRunLoop() override;

  void run() override;
  void stop() override;
  void perform(Task task) override;
  void wakeUp() override;
  bool performAndWait(const Task& task) override;
  std::shared_ptr<Timer> addTimer(double interval, bool repeats, Task task) override;
  bool isCurrent() const override;
  // The owning thread is ending: nobody waits on this loop any more.
  void finish();

 private:
  struct TimerState;
  struct Waiter;
  void arm(const std::shared_ptr<TimerState>& timer);
  void fire(const std::shared_ptr<TimerState>& timer);
  void abandonWaiters();

  RunLoopClock* clock_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<std::pair<Task, std::shared_ptr<Waiter>>> blocks_;
  std::vector<std::shared_ptr<TimerState>> ownTimers_;  // only without a clock
  std::thread::id owner_;
  bool running_ = false;
  bool finished_ = false;
  bool threadEnded_ = false;
  bool stopRequested_ = false;
};

enum class ThreadPriority {
  userInteractive = 33,
  userInitiated = 25,
  utility = 17,
  background = 9
};

// Threads and their run loops.
class Threads {
 public:
  virtual ~Threads() = default;
  virtual std::shared_ptr<RunLoop> mainRunLoop() = 0;
  // The calling thread's run loop, made on its first use.
  virtual std::shared_ptr<RunLoop> currentRunLoop() = 0;
  // Starts a thread with the given name running body; false when none could be made.
  virtual bool startThread(std::string name, ThreadPriority priority,
                           std::function<void()> body) = 0;
  // Waits until the semaphore is signalled or the time-out has passed; false when it
  // timed out.
  virtual bool waitForSignal(Semaphore& semaphore, double seconds) {
    return semaphore.try_acquire_for(std::chrono::duration<double>(seconds));
  }
};

// The thread's name as the program gave it, in full.
std::string currentThreadName();
// Names the calling thread: the full name for the program, the kernel's
// (at most 15 bytes on Linux) shortened.
void setCurrentThreadName(const std::string& name);
// The name the kernel keeps, cut to its limit without splitting a UTF-8 sequence.
std::string kernelThreadName(const std::string& name);

}  // namespace orlune::platform
