/*
 * Implements dispatch on a virtual clock. Async work goes into a FIFO of immediate tasks, and
 * delayed work goes into a map keyed by due time and then by a sequence number. Nothing runs until
 * runUntilIdle, advance or advanceToNext is called. Timers are built on asyncAfter and reschedule
 * themselves each period, and serial queues feed the same main queue. One mutex guards the queues
 * and the clock, but tasks run with it released, so a task may queue more work that runs in the
 * same turn.
 */
#include "platform/sim/sim_dispatch.h"

#include <future>

namespace orlune::platform::sim {
namespace {

class SimSerialQueue final : public SerialQueue {
 public:
  SimSerialQueue(SimDispatch& d, std::string label) : dispatch_(d), label_(std::move(label)) {}
  const std::string& label() const override { return label_; }
  // Serial work runs in order on the simulated main loop, keeping runs deterministic.
  void async(Task task) override { dispatch_.async(std::move(task)); }
  // Runs the task inline on the calling thread, without going through the main queue, so it does
  // not wait for a turn of the queue.
  void sync(const Task& task) override { task(); }

 private:
  SimDispatch& dispatch_;
  std::string label_;
};

}  // namespace

SimDispatch::SimDispatch() : mainThread_(std::this_thread::get_id()) {}

double SimDispatch::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

bool SimDispatch::isMainThread() const { return std::this_thread::get_id() == mainThread_; }

void SimDispatch::async(Task task) {
  std::lock_guard lock(mutex_);
  immediate_.push_back(std::move(task));
}

// The caller's stack objects are captured by reference; this holds because a non-main caller stays
// blocked until set_value. That caller waits until some main-thread turn of the queue runs the
// task.
void SimDispatch::syncMain(const Task& task) {
  if (isMainThread()) {
    task();
    return;
  }
  std::promise<void> done;
  auto finished = done.get_future();
  async([&] {
    task();
    done.set_value();
  });
  finished.wait();
}

std::shared_ptr<WorkItem> SimDispatch::asyncAfter(double seconds, Task task) {
  auto item = std::make_shared<WorkItem>();
  std::lock_guard lock(mutex_);
  // A zero or negative delay clamps to the current time: it runs on the next turn without moving
  // the clock. The sequence number orders tasks due at the same moment: two asyncAfter(0) calls at
  // time 5 get keys (5, n) and (5, n+1) and run in that order.
  double at = now_ + (seconds > 0 ? seconds : 0);
  timed_.emplace(std::pair{at, ++seq_}, Timed{std::move(task), item});
  return item;
}

std::shared_ptr<Timer> SimDispatch::scheduleTimer(double interval, bool repeats, Task task) {
  auto state = std::make_shared<TimerState>();
  state->task = std::move(task);
  // A zero period would never let the virtual clock move on.
  state->interval = interval > 1e-3 ? interval : 1e-3;
  state->repeats = repeats;
  state->timer = std::make_shared<Timer>();
  // The first firing is one interval out: a repeating 0.5 s timer made at time 0 fires at 0.5,
  // 1.0, 1.5 and so on.
  asyncAfter(state->interval, [this, state] { fire(state); });
  return state->timer;
}

// A firing still queued after invalidation does nothing. The next firing is queued before the task
// runs, so the task can still cancel it by invalidating. A one-shot timer is already invalid
// inside its own task.
void SimDispatch::fire(const std::shared_ptr<TimerState>& state) {
  if (!state->timer->isValid()) return;
  if (state->repeats) {
    asyncAfter(state->interval, [this, state] { fire(state); });
  } else {
    state->timer->invalidate();
  }
  state->task();
}

std::shared_ptr<SerialQueue> SimDispatch::makeSerialQueue(std::string label) {
  return std::make_shared<SimSerialQueue>(*this, std::move(label));
}

// The task is moved out and the lock released before it runs, so the task can call async or
// asyncAfter without blocking on the mutex.
bool SimDispatch::runOneImmediate() {
  Task task;
  {
    std::lock_guard lock(mutex_);
    if (immediate_.empty()) return false;
    task = std::move(immediate_.front());
    immediate_.pop_front();
  }
  task();
  return true;
}

bool SimDispatch::runOneDue() {
  Timed t;
  {
    std::lock_guard lock(mutex_);
    auto it = timed_.begin();
    if (it == timed_.end() || it->first.first > now_) return false;
    t = std::move(it->second);
    timed_.erase(it);
  }
  // A cancelled item is still removed and counted, so runUntilIdle's total includes it.
  if (!t.item->isCancelled()) t.task();
  return true;
}

std::size_t SimDispatch::runUntilIdle() {
  std::size_t count = 0;
  while (runOneImmediate() || runOneDue()) ++count;
  return count;
}

bool SimDispatch::advanceToNext() {
  runUntilIdle();
  {
    std::lock_guard lock(mutex_);
    if (timed_.empty()) return false;
    now_ = std::max(now_, timed_.begin()->first.first);
  }
  runUntilIdle();
  return true;
}

// Steps the clock from one due entry to the next, so each task sees now() equal to its own due
// time. Example: at time 0 with tasks at 1 and 3, advance(2) runs the first with now 1, stops
// before 3, and ends at 2.
void SimDispatch::advance(double seconds) {
  double target;
  {
    std::lock_guard lock(mutex_);
    target = now_ + (seconds > 0 ? seconds : 0);
  }
  runUntilIdle();
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (timed_.empty() || timed_.begin()->first.first > target) break;
      now_ = std::max(now_, timed_.begin()->first.first);
    }
    runUntilIdle();
  }
  {
    std::lock_guard lock(mutex_);
    now_ = target;
  }
  runUntilIdle();
}

std::size_t SimDispatch::pendingCount() const {
  std::lock_guard lock(mutex_);
  return immediate_.size() + timed_.size();
}

}  // namespace orlune::platform::sim
