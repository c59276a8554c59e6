#pragma once
// Main queue, delayed and cancellable work, timers and serial queues.
// The simulated implementation runs on a virtual clock that tests advance.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>

namespace orlune::platform {

using Task = std::function<void()>;

// A handle to scheduled work; cancelling before it runs means it never runs.
class WorkItem {
 public:
  void cancel() { cancelled_.store(true, std::memory_order_release); }
  bool isCancelled() const { return cancelled_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> cancelled_{false};
};

// A repeating (or one-shot) timer on the main queue; invalidate() stops it for good.
class Timer {
 public:
  void invalidate() { valid_.store(false, std::memory_order_release); }
  bool isValid() const { return valid_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> valid_{true};
};

class SerialQueue {
 public:
  virtual ~SerialQueue() = default;
  virtual const std::string& label() const = 0;
  virtual void async(Task task) = 0;
  virtual void sync(const Task& task) = 0;
};

class Dispatch {
 public:
  virtual ~Dispatch() = default;

  // Seconds on a monotonic clock (virtual in the simulation).
  virtual double now() const = 0;
  // Wall-clock time in seconds since the Unix epoch (virtual in the simulation).
  virtual double wallClock() const = 0;
  virtual bool isMainThread() const = 0;

  virtual void async(Task task) = 0;
  // On the main thread, runs the main-queue work already asked for now, ahead of what the
  // event loop has waiting (a window to draw); elsewhere, or where the queue has no such
  // turn, it waits for its turn as always.
  virtual void runMainNow() {}
  // Runs the task on the main queue and waits; runs inline when already on it.
  virtual void syncMain(const Task& task) = 0;
  virtual std::shared_ptr<WorkItem> asyncAfter(double seconds, Task task) = 0;
  virtual std::shared_ptr<Timer> scheduleTimer(double interval, bool repeats, Task task) = 0;
  virtual std::shared_ptr<SerialQueue> makeSerialQueue(std::string label) = 0;
  // The global queue of user-initiated priority.
  virtual void globalAsync(Task task) = 0;
};

using Lock = std::mutex;
using Semaphore = std::counting_semaphore<>;

}  // namespace orlune::platform
