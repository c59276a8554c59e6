#include "platform/linux/qt_dispatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/run_loop.h"

namespace orlune::platform::linux_platform {

// Work that another thread hands to the main thread and waits for. A main thread that
// itself waits (for a queue to drain, a thread to end) keeps running these, so that
// waiting on a queue whose work waits on the main queue cannot deadlock.
class MainHandoff {
 public:
  explicit MainHandoff(std::thread::id main) : main_(main) {}

  struct Pending {
    const Task* task;
    bool taken = false;
    bool done = false;
  };

  std::shared_ptr<Pending> push(const Task& task) {
    auto p = std::make_shared<Pending>(Pending{&task});
    std::lock_guard lock(mutex_);
    pending_.push_back(p);
    wake_.notify_all();
    return p;
  }

  // Runs the hand-off unless a waiting main thread already took it.
  void run(const std::shared_ptr<Pending>& p) {
    {
      std::lock_guard lock(mutex_);
      if (p->taken) return;
      p->taken = true;
      std::erase(pending_, p);
    }
    (*p->task)();
    update([&] { p->done = true; });
  }

  // Changes shared state under the lock and wakes every waiter.
  void update(const std::function<void()>& change) {
    std::lock_guard lock(mutex_);
    change();
    wake_.notify_all();
  }

  // done is checked under the lock; it must read only state changed through update().
  void wait(const std::function<bool()>& done) {
    const bool onMain = std::this_thread::get_id() == main_;
    std::unique_lock lock(mutex_);
    for (;;) {
      while (onMain && !pending_.empty()) {
        auto p = pending_.front();
        pending_.pop_front();
        p->taken = true;
        lock.unlock();
        (*p->task)();
        lock.lock();
        p->done = true;
        wake_.notify_all();
      }
      if (done()) return;
      wake_.wait(lock);
    }
  }

 private:
  std::thread::id main_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Pending>> pending_;
};

namespace {

int milliseconds(double seconds) {
  if (!(seconds > 0)) return 0;
  return static_cast<int>(std::min(std::ceil(seconds * 1000), double{INT_MAX}));
}

class QtSerialQueue final : public SerialQueue {
 public:
  // pending counts the work of every queue not yet run and let go of, for the dispatch's
  // owner to wait on; it is guarded by the hand-off's lock.
  QtSerialQueue(std::string label, std::shared_ptr<MainHandoff> handoff,
                std::shared_ptr<int> pending)
      : label_(std::move(label)),
        handoff_(std::move(handoff)),
        pending_(std::move(pending)),
        state_(std::make_shared<State>()) {}

  ~QtSerialQueue() override {
    {
      std::lock_guard lock(state_->mutex);
      state_->stopping = true;
    }
    state_->wake.notify_all();
    if (!thread_.joinable()) return;
    // The last holder may be the queue's own work: the thread then finishes on its own.
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
      return;
    }
    handoff_->wait([s = state_.get()] { return s->finished; });
    thread_.join();
  }

  const std::string& label() const override { return label_; }

  void async(Task task) override {
    handoff_->update([n = pending_.get()] { ++*n; });
    std::lock_guard lock(state_->mutex);
    state_->tasks.push_back(std::move(task));
    if (!thread_.joinable())
      thread_ = std::thread(&QtSerialQueue::work, state_, handoff_, pending_, label_);
    state_->wake.notify_one();
  }

  void sync(const Task& task) override {
    bool onQueue;
    {
      std::lock_guard lock(state_->mutex);
      onQueue = thread_.joinable() && thread_.get_id() == std::this_thread::get_id();
    }
    if (onQueue) {
      task();
      return;
    }
    auto done = std::make_shared<bool>(false);
    async([&task, done, handoff = handoff_] {
      task();
      handoff->update([&] { *done = true; });
    });
    handoff_->wait([&] { return *done; });
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> tasks;
    bool stopping = false;
    bool finished = false;  // guarded by the hand-off's lock
  };

  static void work(std::shared_ptr<State> state, std::shared_ptr<MainHandoff> handoff,
                   std::shared_ptr<int> pending, std::string label) {
    setCurrentThreadName(label);
    for (;;) {
      Task task;
      {
        std::unique_lock lock(state->mutex);
        state->wake.wait(lock, [&] { return !state->tasks.empty() || state->stopping; });
        if (state->tasks.empty()) break;
        task = std::move(state->tasks.front());
        state->tasks.pop_front();
      }
      task();
      // What the work held (the last hold on its own queue, say) goes before it counts
      // as done.
      task = nullptr;
      handoff->update([&] { --*pending; });
    }
    handoff->update([&] { state->finished = true; });
  }

  std::string label_;
  std::shared_ptr<MainHandoff> handoff_;
  std::shared_ptr<int> pending_;
  std::shared_ptr<State> state_;
  std::thread thread_;  // guarded by the state's lock
};

}  // namespace

QtDispatch::QtDispatch()
    : mainThread_(std::this_thread::get_id()),
      context_(std::make_unique<QObject>()),
      handoff_(std::make_shared<MainHandoff>(mainThread_)),
      globalPending_(std::make_shared<int>(0)),
      serialPending_(std::make_shared<int>(0)) {}

QtDispatch::~QtDispatch() {
  finishGlobalWork();
  context_.reset();
}

void QtDispatch::finishGlobalWork() {
  handoff_->wait([n = globalPending_.get(), s = serialPending_.get()] { return *n == 0 && *s == 0; });
  global_.waitForDone();
}

double QtDispatch::now() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double QtDispatch::wallClock() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

bool QtDispatch::isMainThread() const {
  return std::this_thread::get_id() == mainThread_;
}

void QtDispatch::async(Task task) {
  QMetaObject::invokeMethod(
      context_.get(), [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

void QtDispatch::runMainNow() {
  if (isMainThread()) QCoreApplication::sendPostedEvents(context_.get(), QEvent::MetaCall);
}

void QtDispatch::syncMain(const Task& task) {
  if (isMainThread()) {
    task();
    return;
  }
  auto pending = handoff_->push(task);
  QMetaObject::invokeMethod(
      context_.get(), [h = handoff_, pending] { h->run(pending); }, Qt::QueuedConnection);
  handoff_->wait([&] { return pending->done; });
}

void QtDispatch::onMain(Task task) {
  if (isMainThread()) {
    task();
  } else {
    async(std::move(task));
  }
}

std::shared_ptr<WorkItem> QtDispatch::asyncAfter(double seconds, Task task) {
  auto item = std::make_shared<WorkItem>();
  const double deadline = now() + std::max(seconds, 0.0);
  onMain([this, deadline, item, task = std::move(task)]() mutable {
    armOnce(deadline, std::move(item), std::move(task));
  });
  return item;
}

void QtDispatch::armOnce(double deadline, std::shared_ptr<WorkItem> item, Task task) {
  QTimer::singleShot(milliseconds(deadline - now()), Qt::PreciseTimer, context_.get(),
                     [this, deadline, item, task] {
                       if (item->isCancelled()) return;
                       // A timer may wake a little early; the work never runs early.
                       if (now() < deadline) {
                         armOnce(deadline, item, task);
                         return;
                       }
                       task();
                     });
}

std::shared_ptr<Timer> QtDispatch::scheduleTimer(double interval, bool repeats, Task task) {
  auto timer = std::make_shared<Timer>();
  // A zero period would spin the event loop.
  const int period = std::max(milliseconds(interval), 1);
  onMain([this, timer, period, repeats, task = std::move(task)] {
    auto* qtimer = new QTimer(context_.get());
    qtimer->setTimerType(Qt::PreciseTimer);
    qtimer->setSingleShot(!repeats);
    qtimer->setInterval(period);
    QObject::connect(qtimer, &QTimer::timeout, qtimer, [qtimer, timer, repeats, task] {
      if (!timer->isValid()) {
        qtimer->stop();
        qtimer->deleteLater();
        return;
      }
      if (!repeats) {
        timer->invalidate();
        qtimer->deleteLater();
      }
      task();
    });
    qtimer->start();
  });
  return timer;
}

std::shared_ptr<SerialQueue> QtDispatch::makeSerialQueue(std::string label) {
  return std::make_shared<QtSerialQueue>(std::move(label), handoff_, serialPending_);
}

void QtDispatch::globalAsync(Task task) {
  handoff_->update([n = globalPending_.get()] { ++*n; });
  global_.start([task = std::move(task), handoff = handoff_, n = globalPending_] {
    task();
    handoff->update([&] { --*n; });
  });
}

}  // namespace orlune::platform::linux_platform
