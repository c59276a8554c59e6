#pragma once
// Dispatch on a virtual clock: nothing runs until a test (or a scenario) turns the
// main queue or advances the clock.

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/dispatch.h"

namespace orlune::platform::sim {

class SimDispatch final : public Dispatch {
 public:
  // 2026-12-16 12:00:00 UTC: a fixed wall clock keeps runs reproducible.
  static constexpr double defaultWallClockStart = 1797422400.0;

  SimDispatch();

  double now() const override;
  double wallClock() const override { return wallStart_ + now(); }
  bool isMainThread() const override;
  void async(Task task) override;
  void syncMain(const Task& task) override;
  std::shared_ptr<WorkItem> asyncAfter(double seconds, Task task) override;
  std::shared_ptr<Timer> scheduleTimer(double interval, bool repeats, Task task) override;
  std::shared_ptr<SerialQueue> makeSerialQueue(std::string label) override;
  void globalAsync(Task task) override { async(std::move(task)); }

  // Runs everything due now, including work that the work itself queues.
  // Returns the number of tasks run.
  std::size_t runUntilIdle();
  // Moves the clock forward, running each delayed task at its own time.
  void advance(double seconds);
  // Runs up to the next delayed task, if any; false when nothing is scheduled.
  bool advanceToNext();
  std::size_t pendingCount() const;
  void setWallClockStart(double secondsSinceEpoch) { wallStart_ = secondsSinceEpoch; }
  // Adopts the calling thread as the main thread (the thread that runs the queue).
  void adoptCurrentThreadAsMain() { mainThread_ = std::this_thread::get_id(); }

 private:
  struct Timed {
    Task task;
    std::shared_ptr<WorkItem> item;
  };
  struct TimerState {
    Task task;
    double interval = 0;
    bool repeats = false;
    std::shared_ptr<Timer> timer;
  };
  void fire(const std::shared_ptr<TimerState>& state);
  bool runOneImmediate();
  bool runOneDue();

  mutable std::mutex mutex_;
  std::thread::id mainThread_;
  double now_ = 0;
  double wallStart_ = defaultWallClockStart;
  std::uint64_t seq_ = 0;
  std::deque<Task> immediate_;
  std::map<std::pair<double, std::uint64_t>, Timed> timed_;
};

}  // namespace orlune::platform::sim
