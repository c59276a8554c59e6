/*
 * Runs one child process per ProcessRequest through posix_spawn and follows it through the states
 * ready, cancelled, running and collected, all guarded by one mutex. launch() spawns only from
 * ready, and terminate() before launch turns ready into cancelled, so a later launch fails. When
 * asked, standard output is a pipe that readStandardOutputToEnd() drains once. waitUntilExit()
 * waits without reaping and then reaps under the lock, so terminate() never signals a reused
 * number. A destroyed object whose child still runs leaves a detached thread to reap it.
 */
#include "platform/linux/linux_processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

extern char** environ;

namespace orlune::platform::linux_desktop {
namespace {

// A waitpid status: death by a signal gives that signal's number, and anything else counts as an
// exit, with code 0 when the status is not a normal exit.
ProcessExit decode(int status) {
  if (WIFSIGNALED(status)) return {ProcessExit::Reason::uncaughtSignal, WTERMSIG(status)};
  return {ProcessExit::Reason::exit, WIFEXITED(status) ? WEXITSTATUS(status) : 0};
}

// A waitid record: CLD_EXITED carries the exit code in si_status; every other code (killed,
// dumped) is reported as a signal, with si_status as its number.
ProcessExit decode(const siginfo_t& info) {
  if (info.si_code == CLD_EXITED) return {ProcessExit::Reason::exit, info.si_status};
  return {ProcessExit::Reason::uncaughtSignal, info.si_status};
}

// Leaves fd at -1, so a second call on the same variable does nothing.
void closeQuietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Wires one of the child's standard streams.
int addOutput(posix_spawn_file_actions_t& actions, ProcessOutput output, int target,
              int pipeWriteEnd) {
  // Returns posix_spawn's error code, 0 on success; inherit adds no action, so the child keeps
  // this process's stream, and pipeWriteEnd is used only for pipe.
  switch (output) {
    case ProcessOutput::inherit:
      return 0;
    case ProcessOutput::pipe:
      return posix_spawn_file_actions_adddup2(&actions, pipeWriteEnd, target);
    case ProcessOutput::discard:
      return posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_WRONLY, 0);
  }
  return 0;
}

class LinuxChildProcess final : public ChildProcess {
 public:
  explicit LinuxChildProcess(ProcessRequest request) : request_(std::move(request)) {}
  ~LinuxChildProcess() override;

  bool launch(std::string* error) override;
  ProcessID processIdentifier() const override {
    std::lock_guard lock(mutex_);
    return pid_;
  }
  bool isRunning() const override;
  Data readStandardOutputToEnd() override;
  ProcessExit waitUntilExit() override;
  void terminate() override;

 private:
  // ready until launch or terminate; cancelled by terminate before launch; running after a
  // successful spawn; collected once waitUntilExit has reaped the child.
  enum class State { ready, cancelled, running, collected };
  bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
  }
  bool spawn(std::string* error);

  const ProcessRequest request_;
  mutable std::mutex mutex_;
  State state_ = State::ready;
  pid_t pid_ = 0;
  // The read end of the output pipe; -1 when unpiped, or once readStandardOutputToEnd has taken
  // it.
  int outputFd_ = -1;
  ProcessExit exit_;
};

// The pipe goes first, so a child still writing to it is no longer held by a full pipe; only a
// running child is unreaped, and one that has already ended is reaped on the spot by WNOHANG.
LinuxChildProcess::~LinuxChildProcess() {
  closeQuietly(outputFd_);
  if (state_ != State::running) return;
  if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
  // Nobody waits for it any more: collect it when it ends, so it leaves no zombie.
  std::thread([pid = pid_] {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

// The lock is held through the spawn, so terminate() finds either ready (and cancels) or running
// (and signals), never a half-started child.
bool LinuxChildProcess::launch(std::string* error) {
  std::lock_guard lock(mutex_);
  if (state_ == State::cancelled) return fail(error, "terminated before launch");
  if (state_ != State::ready) return fail(error, "already launched");
  return spawn(error);
}

// Runs with mutex_ held. The write end reaches the child only through the dup2 onto standard
// output; this process closes its copy after spawning, so the read end sees end-of-file once the
// child's copies close. A failed spawn leaves state_ at ready.
bool LinuxChildProcess::spawn(std::string* error) {
  bool piped = request_.standardOutput == ProcessOutput::pipe;
  int pipeFds[2] = {-1, -1};
  if (piped && ::pipe2(pipeFds, O_CLOEXEC) != 0)
    return fail(error, std::string("pipe: ") + std::strerror(errno));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);

  // Each step runs only while rc is still 0, so the first failing call's code is the one reported.
  int rc = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (rc == 0) rc = addOutput(actions, request_.standardOutput, STDOUT_FILENO, pipeFds[1]);
  // Standard error never shares the output pipe: a pipe asked for it is treated as discard.
  ProcessOutput errorOutput =
      request_.standardError == ProcessOutput::pipe ? ProcessOutput::discard : request_.standardError;
  if (rc == 0) rc = addOutput(actions, errorOutput, STDERR_FILENO, -1);
  // The child gets the three standard streams and nothing else of ours.
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  // Blocked or ignored signals of this process are not the child's business: it starts
  // with every signal at its default, so terminate() always reaches it.
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  // SIGKILL and SIGSTOP cannot be caught or ignored, so they need no reset.
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  if (rc == 0) rc = posix_spawnattr_setsigmask(&attr, &none);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&attr, &all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (request_.ownProcessGroup) flags |= POSIX_SPAWN_SETPGROUP;  // group 0: its own number
  if (rc == 0) rc = posix_spawnattr_setflags(&attr, flags);

  // argv[0] is the executable path itself; two arguments make four entries, with the terminating
  // null.
  std::vector<char*> argv;
  argv.reserve(request_.arguments.size() + 2);
  argv.push_back(const_cast<char*>(request_.executable.c_str()));
  for (const auto& a : request_.arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  // posix_spawn, not posix_spawnp: the executable is taken as a path and never searched in PATH.
  if (rc == 0) rc = ::posix_spawn(&pid, request_.executable.c_str(), &actions, &attr, argv.data(),
                                  environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  closeQuietly(pipeFds[1]);
  if (rc != 0) {
    closeQuietly(pipeFds[0]);
    return fail(error, request_.executable + ": " + std::strerror(rc));
  }
  pid_ = pid;
  outputFd_ = pipeFds[0];
  state_ = State::running;
  return true;
}

// WNOWAIT peeks without reaping, leaving the exit for waitUntilExit; with WNOHANG, si_pid stays 0
// in the zeroed record while the child has not ended, and an error counts as not running.
bool LinuxChildProcess::isRunning() const {
  std::lock_guard lock(mutex_);
  if (state_ != State::running) return false;
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    return false;
  return info.si_pid == 0;
}

// The descriptor is taken out under the lock and read without it, so only the first call gets the
// output; later calls, or an unpiped child, get empty data. The read blocks while any holder of
// the write end keeps it open.
Data LinuxChildProcess::readStandardOutputToEnd() {
  int fd = -1;
  {
    std::lock_guard lock(mutex_);
    std::swap(fd, outputFd_);
  }
  Data data;
  if (fd < 0) return data;
  std::uint8_t buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      data.insert(data.end(), buffer, buffer + n);
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fd);
  return data;
}

ProcessExit LinuxChildProcess::waitUntilExit() {
  pid_t pid = 0;
  {
    std::lock_guard lock(mutex_);
    // A process never launched, or cancelled, answers with a default ProcessExit.
    if (state_ != State::running) return exit_;
    pid = pid_;
  }
  // Wait without collecting: until the exit is collected under the lock, the number
  // stays ours and terminate() cannot signal a stranger.
  siginfo_t info{};
  int rc = 0;
  while ((rc = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT)) != 0 &&
         errno == EINTR) {
  }
  std::lock_guard lock(mutex_);
  // Another waiter may have collected the child between the unlock and here; only the first reaps
  // and stores the exit.
  if (state_ == State::running) {
    int status = 0;
    // If waitpid fails, the record peeked by waitid is used; if both failed, exit_ stays default,
    // yet the state still becomes collected.
    if (::waitpid(pid, &status, 0) == pid) {
      exit_ = decode(status);
    } else if (rc == 0) {
      exit_ = decode(info);
    }
    state_ = State::collected;
  }
  return exit_;
}

// Sends SIGTERM only; nothing follows if the child ignores it. With its own group, the negative
// number reaches every member of the group.
void LinuxChildProcess::terminate() {
  std::lock_guard lock(mutex_);
  if (state_ == State::ready) state_ = State::cancelled;
  // The leader is not collected yet, so its number still names this group.
  if (state_ == State::running) ::kill(request_.ownProcessGroup ? -pid_ : pid_, SIGTERM);
}

}  // namespace

// Each call makes an independent, unlaunched process, which starts only when launch() is called.
std::shared_ptr<ChildProcess> LinuxProcesses::makeProcess(ProcessRequest request) {
  return std::make_shared<LinuxChildProcess>(std::move(request));
}

}  // namespace orlune::platform::linux_desktop
