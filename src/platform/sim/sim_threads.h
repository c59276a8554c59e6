#pragma once
// Threads for the simulated desktop: real threads, whose run-loop timers run on the
// virtual clock. Every thread started here is joined before the desktop goes.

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

  // While set, no thread can be created.
  void setThreadCreationFails(bool fails);
  // Waits until every thread started here has ended.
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
  std::vector<Started> started_;
  std::vector<std::thread> threads_;
  std::vector<std::weak_ptr<ThreadRunLoop>> loops_;
};

}  // namespace orlune::platform::sim
