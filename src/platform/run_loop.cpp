#include "platform/run_loop.h"

#include <algorithm>
#include <chrono>

namespace orlune::platform {

using Clock = std::chrono::steady_clock;

struct ThreadRunLoop::TimerState {
  std::shared_ptr<Timer> timer = std::make_shared<Timer>();
  double interval = 0;
  bool repeats = false;
  Task task;
  Clock::time_point due;  // used only on the loop's own clock
};

struct ThreadRunLoop::Waiter {
  bool done = false;
  bool ran = false;
};

ThreadRunLoop::ThreadRunLoop(RunLoopClock* clock)
    : clock_(clock), owner_(std::this_thread::get_id()) {}

ThreadRunLoop::~ThreadRunLoop() {
  finish();
}

bool ThreadRunLoop::isCurrent() const {
  return owner_ == std::this_thread::get_id();
}

void ThreadRunLoop::run() {
  std::unique_lock lock(mutex_);
  running_ = true;
  finished_ = false;
  stopRequested_ = false;
  while (!stopRequested_) {
    if (!blocks_.empty()) {
      auto [task, waiter] = std::move(blocks_.front());
      blocks_.pop_front();
      lock.unlock();
      task();
      lock.lock();
      if (waiter) {
        waiter->ran = waiter->done = true;
        done_.notify_all();
      }
      continue;
    }
    if (clock_) {
      wake_.wait(lock);
      continue;
    }
    std::erase_if(ownTimers_, [](const auto& t) { return !t->timer->isValid(); });
    auto next = std::min_element(ownTimers_.begin(), ownTimers_.end(),
                                 [](const auto& a, const auto& b) { return a->due < b->due; });
    if (next == ownTimers_.end()) {
      wake_.wait(lock);
    } else if ((*next)->due <= Clock::now()) {
      auto timer = *next;
      lock.unlock();
      fire(timer);
      lock.lock();
    } else {
      wake_.wait_until(lock, (*next)->due);
    }
  }
  running_ = false;
  lock.unlock();
  abandonWaiters();
}

void ThreadRunLoop::finish() {
  // The loop's thread is over: nothing will run what is still queued, and a queued
  // block may hold the very objects that hold this loop, so let go of all of it.
  decltype(blocks_) abandoned;
  {
    std::lock_guard lock(mutex_);
    finished_ = threadEnded_ = true;
    abandoned.swap(blocks_);
    for (auto& [task, waiter] : abandoned)
      if (waiter) waiter->done = true;
    done_.notify_all();
  }
}

void ThreadRunLoop::abandonWaiters() {
  std::lock_guard lock(mutex_);
  if (!running_) finished_ = true;
  // Whoever waits for a block that will not run now is told so; plain blocks stay
  // queued for a later run.
  std::erase_if(blocks_, [](auto& b) {
    if (!b.second) return false;
    b.second->done = true;
    return true;
  });
  done_.notify_all();
}

void ThreadRunLoop::stop() {
  std::lock_guard lock(mutex_);
  stopRequested_ = true;
  wake_.notify_all();
}

void ThreadRunLoop::perform(Task task) {
  std::unique_lock lock(mutex_);
  // A loop whose thread is over never runs it; keeping it could keep its owners alive.
  if (threadEnded_) {
    lock.unlock();
    return;
  }
  blocks_.emplace_back(std::move(task), nullptr);
}

void ThreadRunLoop::wakeUp() {
  std::lock_guard lock(mutex_);
  wake_.notify_all();
}

bool ThreadRunLoop::performAndWait(const Task& task) {
  if (isCurrent()) {
    task();
    return true;
  }
  std::unique_lock lock(mutex_);
  if (finished_) return false;
  auto waiter = std::make_shared<Waiter>();
  blocks_.emplace_back([&task] { task(); }, waiter);
  wake_.notify_all();
  done_.wait(lock, [&] { return waiter->done; });
  return waiter->ran;
}

std::shared_ptr<Timer> ThreadRunLoop::addTimer(double interval, bool repeats, Task task) {
  auto state = std::make_shared<TimerState>();
  // A zero period would spin the loop.
  state->interval = std::max(interval, 1e-3);
  state->repeats = repeats;
  state->task = std::move(task);
  arm(state);
  return state->timer;
}

void ThreadRunLoop::arm(const std::shared_ptr<TimerState>& timer) {
  if (clock_) {
    std::weak_ptr<ThreadRunLoop> weak = weak_from_this();
    clock_->after(timer->interval, [weak, timer] {
      if (!timer->timer->isValid()) return;
      if (auto loop = weak.lock()) loop->performAndWait([&] { loop->fire(timer); });
    });
    return;
  }
  std::lock_guard lock(mutex_);
  timer->due = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                  std::chrono::duration<double>(timer->interval));
  if (std::find(ownTimers_.begin(), ownTimers_.end(), timer) == ownTimers_.end())
    ownTimers_.push_back(timer);
  wake_.notify_all();
}

void ThreadRunLoop::fire(const std::shared_ptr<TimerState>& timer) {
  if (!timer->timer->isValid()) return;
  if (timer->repeats) {
    arm(timer);
  } else {
    timer->timer->invalidate();
  }
  timer->task();
}

}  // namespace orlune::platform
