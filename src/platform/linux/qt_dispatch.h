#pragma once
// Dispatch on real time: Qt's event loop is the main queue; serial queues each run on a
// thread of their own; the global queue is a thread pool.

#include <QThreadPool>
#include <memory>
#include <thread>

#include "platform/dispatch.h"

class QObject;

namespace orlune::platform::linux_platform {

class MainHandoff;

class QtDispatch final : public Dispatch {
 public:
  // Made on the thread that runs Qt's event loop, once the application object exists.
  QtDispatch();
  // Waits for work on the global queue, running what it hands to the main queue
  // meanwhile; main-queue work and timers not yet due are dropped.
  ~QtDispatch() override;
  // Waits as the destructor does, and for the serial queues' work too (one whose last
  // holder is its own work outlives its holders): for the owner of services that such work
  // uses to call before it lets go of them.
  void finishGlobalWork();
  QtDispatch(const QtDispatch&) = delete;
  QtDispatch& operator=(const QtDispatch&) = delete;

  double now() const override;
  double wallClock() const override;
  bool isMainThread() const override;

  void async(Task task) override;
  void runMainNow() override;
  void syncMain(const Task& task) override;
  // A cancelled item never runs; it is let go of at its due time.
  std::shared_ptr<WorkItem> asyncAfter(double seconds, Task task) override;
  // An invalidated timer never fires again; it is let go of at its next tick.
  std::shared_ptr<Timer> scheduleTimer(double interval, bool repeats, Task task) override;
  // The queue's thread starts with its first work and bears the label as its name.
  // Letting go of the queue runs what it still holds, then ends the thread.
  std::shared_ptr<SerialQueue> makeSerialQueue(std::string label) override;
  void globalAsync(Task task) override;

 private:
  // Runs the task now on the main thread, else on its next turn.
  void onMain(Task task);
  void armOnce(double deadline, std::shared_ptr<WorkItem> item, Task task);

  std::thread::id mainThread_;
  std::unique_ptr<QObject> context_;  // posted work and timers belong to it
  std::shared_ptr<MainHandoff> handoff_;
  std::shared_ptr<int> globalPending_;  // guarded by the hand-off's lock
  std::shared_ptr<int> serialPending_;  // work of the serial queues; the same
  QThreadPool global_;
};

}  // namespace orlune::platform::linux_platform
