#pragma once
// Simulated child processes: executables are tools installed by path, each a function
// of its arguments that gives the output and exit status at once. Every start is
// recorded, and a tool can be made to fail to start.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/processes.h"

namespace orlune::platform::sim {

struct SimToolRun {
  Data standardOutput;
  int exitStatus = 0;
};

struct SimLaunch {
  std::string executable;
  std::vector<std::string> arguments;
};

class SimProcesses;

class SimChildProcess final : public ChildProcess {
 public:
  SimChildProcess(SimProcesses& owner, ProcessRequest request) : owner_(&owner), request_(std::move(request)) {}

  bool launch(std::string* error) override;
  ProcessID processIdentifier() const override { return pid_; }
  bool isRunning() const override { return state_ == State::running; }
  Data readStandardOutputToEnd() override;
  ProcessExit waitUntilExit() override;
  void terminate() override;

  const ProcessRequest& request() const { return request_; }
  bool wasTerminated() const { return terminated_; }

 private:
  enum class State { ready, cancelled, running, collected };
  SimProcesses* owner_;
  ProcessRequest request_;
  State state_ = State::ready;
  ProcessID pid_ = 0;
  SimToolRun run_;
  bool outputRead_ = false;
  bool terminated_ = false;
};

class SimProcesses final : public Processes {
 public:
  using Tool = std::function<SimToolRun(const std::vector<std::string>& arguments)>;

  std::shared_ptr<ChildProcess> makeProcess(ProcessRequest request) override;

  // The executable at path exists and behaves as tool.
  void installTool(std::string path, Tool tool);
  void removeTool(const std::string& path);
  // The executable exists but cannot be started (as if not executable).
  void setFailsToStart(const std::string& path, bool fails);

  // Every successful start, in order.
  const std::vector<SimLaunch>& launches() const { return launches_; }
  // The argument lists of every start of one executable, in order.
  std::vector<std::vector<std::string>> argumentsOf(const std::string& path) const;
  int failedStarts = 0;
  // Signals sent to running processes.
  int terminations = 0;

  // Runs after each start while the process runs, before its output can be read: a
  // test can act as other threads would meanwhile (terminate it, start another).
  std::function<void(SimChildProcess&)> whileRunning;
  // Hears starts, failed starts and terminations, for a scenario's record.
  std::function<void(const std::string&)> onEffect;

 private:
  friend class SimChildProcess;
  void effect(const std::string& line) {
    if (onEffect) onEffect(line);
  }

  std::map<std::string, Tool, std::less<>> tools_;
  std::map<std::string, bool, std::less<>> failsToStart_;
  std::vector<SimLaunch> launches_;
  ProcessID nextPid_ = 3001;
};

}  // namespace orlune::platform::sim
