#pragma once
// Child processes: an executable started with a list of arguments, never through a
// shell, its standard output read to its end, its exit collected, and a safe way to
// ask it to stop from another thread.

#include <memory>
#include <string>
#include <vector>

#include "platform/value.h"
#include "platform/workspace.h"

namespace orlune::platform {

enum class ProcessOutput {
  inherit,  // the program's own stream
  pipe,     // standard output only: read with readStandardOutputToEnd()
  discard,  // /dev/null
};

struct ProcessRequest {
  std::string executable;              // a path; no search of PATH
  std::vector<std::string> arguments;  // passed one by one, unchanged
  ProcessOutput standardOutput = ProcessOutput::inherit;
  ProcessOutput standardError = ProcessOutput::inherit;  // pipe counts as discard
  // Started as the leader of a process group of its own, so that terminate() stops the
  // programs it starts in turn as well (a script and what it runs).
  bool ownProcessGroup = false;
};

struct ProcessExit {
  enum class Reason { exit, uncaughtSignal };
  Reason reason = Reason::exit;
  int status = 0;  // the exit code, or the signal's number
  friend bool operator==(const ProcessExit&, const ProcessExit&) = default;
};

// One child process. Its object is shared by whoever reads it and whoever may stop it;
// all members are safe to call from any thread.
class ChildProcess {
 public:
  virtual ~ChildProcess() = default;

  // Starts it. False, with the reason in *error when given, when it could not start:
  // the executable is missing or not executable, it was already launched, or it was
  // terminated before launch (it then never starts).
  virtual bool launch(std::string* error = nullptr) = 0;
  // 0 until launched.
  virtual ProcessID processIdentifier() const = 0;
  // Launched and not yet ended.
  virtual bool isRunning() const = 0;
  // Blocks until the process closes its standard output, and gives everything it wrote
  // (output piped only; otherwise empty). Call it once, off the main thread.
  virtual Data readStandardOutputToEnd() = 0;
  // Blocks until the process ends and collects it; later calls answer at once. Not
  // launched: an exit with status 0 at once.
  virtual ProcessExit waitUntilExit() = 0;
  // Asks the process to stop (SIGTERM), with its whole group when it has one of its
  // own. Before launch it marks the process so it never starts; once it has been
  // collected nothing is sent, as its number may already belong to another process.
  virtual void terminate() = 0;
};

class Processes {
 public:
  virtual ~Processes() = default;
  // A process ready to launch; nothing starts yet.
  virtual std::shared_ptr<ChildProcess> makeProcess(ProcessRequest request) = 0;
};

}  // namespace orlune::platform
