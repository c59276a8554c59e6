/*
 * Runs simulated child processes: SimProcesses holds the installed tools, the fail-to-start flags
 * and the launch log, and each SimChildProcess it makes points back to it. A process goes from
 * ready to running at launch, where its tool runs at once and the output and exit status are kept;
 * waiting collects it, and terminating it before launch cancels it. Reading output and waiting
 * give nothing until a launch succeeds.
 */
#include "platform/sim/sim_processes.h"

#include <csignal>

namespace orlune::platform::sim {
namespace {

// Quotes each argument, escaping quotes and backslashes, and joins them with spaces: the list a b,
// x"y gives "a b" "x\"y"; an empty list gives the words no arguments.
std::string describeArguments(const std::vector<std::string>& arguments) {
  std::string out;
  for (const auto& a : arguments) {
    out += out.empty() ? "\"" : " \"";
    for (char c : a) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out.empty() ? "no arguments" : out;
}

}  // namespace

bool SimChildProcess::launch(std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    ++owner_->failedStarts;
    owner_->effect("process " + request_.executable + " could not start: " + why);
    return false;
  };
  // The checks run in this order, so a process terminated before launch reports that rather than a
  // missing tool or a refused start.
  if (state_ == State::cancelled) return fail("terminated before launch");
  if (state_ != State::ready) return fail("already launched");
  auto tool = owner_->tools_.find(request_.executable);
  if (tool == owner_->tools_.end()) return fail("no such file or directory");
  if (auto f = owner_->failsToStart_.find(request_.executable);
      f != owner_->failsToStart_.end() && f->second)
    return fail("permission denied");

  pid_ = owner_->nextPid_++;
  // The tool gives its whole output and exit status now; the later calls only hand them out.
  run_ = tool->second(request_.arguments);
  state_ = State::running;
  owner_->launches_.push_back({request_.executable, request_.arguments});
  owner_->effect("process " + request_.executable + " started with " +
                 describeArguments(request_.arguments));
  // Called once the state is running, so a hook that terminates the process counts as terminating
  // a running one and empties its output.
  if (owner_->whileRunning) owner_->whileRunning(*this);
  return true;
}

Data SimChildProcess::readStandardOutputToEnd() {
  // A stopped tool wrote nothing that anyone will use.
  if (request_.standardOutput != ProcessOutput::pipe || outputRead_ || terminated_) return {};
  if (state_ != State::running && state_ != State::collected) return {};
  outputRead_ = true;
  return run_.standardOutput;
}

ProcessExit SimChildProcess::waitUntilExit() {
  if (state_ == State::running) state_ = State::collected;
  if (state_ != State::collected) return {};
  if (terminated_) return {ProcessExit::Reason::uncaughtSignal, SIGTERM};
  return {ProcessExit::Reason::exit, run_.exitStatus};
}

void SimChildProcess::terminate() {
  if (state_ == State::ready) state_ = State::cancelled;
  if (state_ != State::running || terminated_) return;
  terminated_ = true;
  ++owner_->terminations;
  owner_->effect("process " + request_.executable + " terminated");
}

std::shared_ptr<ChildProcess> SimProcesses::makeProcess(ProcessRequest request) {
  return std::make_shared<SimChildProcess>(*this, std::move(request));
}

void SimProcesses::installTool(std::string path, Tool tool) {
  tools_[std::move(path)] = std::move(tool);
}

void SimProcesses::removeTool(const std::string& path) {
  if (auto it = tools_.find(path); it != tools_.end()) tools_.erase(it);
}

void SimProcesses::setFailsToStart(const std::string& path, bool fails) {
  failsToStart_[path] = fails;
}

std::vector<std::vector<std::string>> SimProcesses::argumentsOf(const std::string& path) const {
  std::vector<std::vector<std::string>> out;
  for (const auto& l : launches_)
    if (l.executable == path) out.push_back(l.arguments);
  return out;
}

}  // namespace orlune::platform::sim
