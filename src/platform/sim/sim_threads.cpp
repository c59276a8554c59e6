/*
 * Gives real threads for the simulated desktop: the main run loop hands its work to the simulated
 * dispatch queue, while each other thread gets its own run loop whose timers go through after() to
 * the dispatch's delayed queue. One mutex guards the hold, failure and record state, and a
 * condition variable lets held threads go. The destructor releases held threads, stops the run
 * loops still alive and joins every thread.
 */
#include "platform/sim/sim_threads.h"

#include "platform/sim/sim_dispatch.h"

namespace orlune::platform::sim {
namespace {

// The main run loop is the simulated main queue: tests turn it.
class SimMainRunLoop final : public RunLoop {
 public:
  explicit SimMainRunLoop(SimDispatch& d) : dispatch_(d) {}
  // Running, stopping and waking do nothing, since tests turn the main queue themselves.
  void run() override {}
  void stop() override {}
  void perform(Task task) override { dispatch_.async(std::move(task)); }
  void wakeUp() override {}
  bool performAndWait(const Task& task) override {
    dispatch_.syncMain(task);
    return true;
  }
  std::shared_ptr<Timer> addTimer(double interval, bool repeats, Task task) override {
    return dispatch_.scheduleTimer(interval, repeats, std::move(task));
  }
  bool isCurrent() const override { return dispatch_.isMainThread(); }

 private:
  SimDispatch& dispatch_;
};

// Each thread's own run loop, made on its first request and finished when the thread's body
// returns.
thread_local std::shared_ptr<ThreadRunLoop> threadLoop;

}  // namespace

SimThreads::SimThreads(SimDispatch& dispatch)
    : dispatch_(dispatch), main_(std::make_shared<SimMainRunLoop>(dispatch)) {}

SimThreads::~SimThreads() {
  releaseHeldThreads();
  std::vector<std::weak_ptr<ThreadRunLoop>> loops;
  {
    std::lock_guard lock(mutex_);
    loops.swap(loops_);
  }
  // Stopped after the lock is released, from the list swapped out under it.
  for (auto& weak : loops)
    if (auto loop = weak.lock()) loop->stop();
  joinAll();
}

std::shared_ptr<RunLoop> SimThreads::currentRunLoop() {
  if (dispatch_.isMainThread()) return main_;
  if (!threadLoop) {
    threadLoop = std::make_shared<ThreadRunLoop>(static_cast<RunLoopClock*>(this));
    std::lock_guard lock(mutex_);
    loops_.push_back(threadLoop);
  }
  return threadLoop;
}

bool SimThreads::startThread(std::string name, ThreadPriority priority,
                             std::function<void()> body) {
  std::lock_guard lock(mutex_);
  if (creationFails_) return false;
  // The hold is read under the lock that is kept until held_ is counted below, and a held thread
  // takes that lock before decrementing, so the decrement cannot come first.
  bool held = holdNew_;
  try {
    threads_.emplace_back([this, held, name, body = std::move(body)] {
      if (held) {
        std::unique_lock wait(mutex_);
        released_.wait(wait, [this] { return !holdNew_; });
        --held_;
      }
      setCurrentThreadName(name);
      body();
      // Ends the loop made by currentRunLoop on this thread and drops it, so its weak entry in
      // loops_ expires.
      if (threadLoop) {
        threadLoop->finish();
        threadLoop.reset();
      }
    });
  } catch (const std::system_error&) {
    return false;
  }
  if (held) ++held_;
  started_.push_back({std::move(name), priority});
  return true;
}

bool SimThreads::waitForSignal(Semaphore& semaphore, double seconds) {
  {
    std::lock_guard lock(mutex_);
    // While any held thread waits, the wait fails at once and its time-out is recorded; otherwise
    // it blocks until the signal, whatever seconds says.
    if (held_ > 0) {
      timedOutWaits_.push_back(seconds);
      return false;
    }
  }
  // Every thread runs: the signal comes, however long the thread takes.
  semaphore.acquire();
  return true;
}

void SimThreads::holdNewThreads(bool hold) {
  {
    std::lock_guard lock(mutex_);
    holdNew_ = hold;
  }
  if (!hold) released_.notify_all();
}

void SimThreads::releaseHeldThreads() {
  holdNewThreads(false);
}

std::vector<double> SimThreads::timedOutWaits() const {
  std::lock_guard lock(mutex_);
  return timedOutWaits_;
}

void SimThreads::setThreadCreationFails(bool fails) {
  std::lock_guard lock(mutex_);
  creationFails_ = fails;
}

void SimThreads::joinAll() {
  releaseHeldThreads();
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    threads.swap(threads_);
  }
  for (auto& t : threads) t.join();
}

std::vector<SimThreads::Started> SimThreads::started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

void SimThreads::after(double seconds, Task fire) {
  dispatch_.asyncAfter(seconds, std::move(fire));
}

}  // namespace orlune::platform::sim
