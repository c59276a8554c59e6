#pragma once
// Threads for the simulated desktop: real threads, whose run-loop timers run on the
// virtual clock. Every thread started here is joined before the desktop goes.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/run_loop.h"

namespace orlune::platform::sim {

class SimDispatch;

class SimThreads final : public Threads, private RunLoopClock {
 public:
  explicit SimThreads(SimDispatch& dispatch);
  // Stops the run loops still running, then joins their threads.
  ~SimThreads() override;

  std::shared_ptr<RunLoop> mainRunLoop() override { return main_; }
  std::shared_ptr<RunLoop> currentRunLoop() override;
  bool startThread(std::string name, ThreadPriority priority, std::function<void()> body) override;

  bool waitForSignal(Semaphore& semaphore, double seconds) override;

  // While set, no thread can be created.
  void setThreadCreationFails(bool fails);
  // While set, threads started here wait to run until released, and a wait for a
  // signal times out at once while any of them waits (as if the time-out had passed).
  void holdNewThreads(bool hold);
  void releaseHeldThreads();
  // The time-outs of the waits that timed out, in order.
  std::vector<double> timedOutWaits() const;
  // Lets held threads go, then waits until every thread started here has ended.
  void joinAll();

  struct Started {
    std::string name;
    ThreadPriority priority;
  };
  std::vector<Started> started() const;

 private:
  void after(double seconds, Task fire) override;

  SimDispatch& dispatch_;
  std::shared_ptr<RunLoop> main_;
  mutable std::mutex mutex_;
  bool creationFails_ = false;
  bool holdNew_ = false;
  std::size_t held_ = 0;  // started threads still waiting to run
  std::condition_variable released_;
  std::vector<double> timedOutWaits_;
  std::vector<Started> started_;
  std::vector<std::thread> threads_;
  std::vector<std::weak_ptr<ThreadRunLoop>> loops_;
};

}  // namespace orlune::platform::sim
