#include "platform/linux/linux_power.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/dispatch.h"
#include "platform/linux/broken_pipes.h"
#include "platform/services.h"

extern char** environ;

namespace orlune::platform::linux_desktop {

struct LinuxPower::Inhibitor {
  Inhibitor() {
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) wake[0] = wake[1] = -1;
  }
  ~Inhibitor() {
    for (int fd : wake)
      if (fd >= 0) ::close(fd);
  }

  std::mutex mutex;
  int keepAlive = -1;  // the write end of the child's input: closing it ends the child
  bool released = false;
  std::atomic<bool> refused{false};  // answered no: the watcher is ending
  // Written once released: a watcher still waiting for the grant stops waiting.
  int wake[2] = {-1, -1};
  std::thread watcher;

  // Ends the child by closing its input, once.
  void release() {
    std::lock_guard lock(mutex);
    if (!released && wake[1] >= 0) {
      const char byte = 0;
      (void)!::write(wake[1], &byte, 1);
    }
    released = true;
    if (keepAlive >= 0) ::close(keepAlive);
    keepAlive = -1;
  }
};

namespace {

enum class ReadOutcome { byte, ended, timedOut, released };

// One byte from fd, unless the wake pipe speaks first or the time runs out.
ReadOutcome readOneByte(int fd, int wakeFd, int timeoutMilliseconds) {
  pollfd p[2]{{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
  for (;;) {
    int ready = ::poll(p, wakeFd >= 0 ? 2 : 1, timeoutMilliseconds);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return ReadOutcome::timedOut;
    if (ready < 0) return ReadOutcome::ended;
    if (p[1].revents) return ReadOutcome::released;
    char byte;
    ssize_t n = ::read(fd, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    return n == 1 ? ReadOutcome::byte : ReadOutcome::ended;
  }
}

// The first line of what the child wrote on its error output, once it has ended; its
// writers are gone by then, but a grandchild may hold the pipe, so nothing waits.
std::string firstLine(int fd) {
  std::string text;
  char buffer[512];
  while (text.size() < 4096) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) break;
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

void waitForChild(pid_t pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

LinuxPower::LinuxPower(std::string inhibitProgram) : program_(std::move(inhibitProgram)) {
  // The inhibitor may have ended (refused) before its probe is written.
  ignoreBrokenPipes();
}

LinuxPower::~LinuxPower() {
  {
    std::lock_guard lock(probeMutex_);
    stopping_ = true;
    if (probeChild_ > 0) ::kill(probeChild_, SIGTERM);
  }
  if (prober_.joinable()) prober_.join();
  std::map<std::uint32_t, std::shared_ptr<Inhibitor>> all;
  {
    std::lock_guard lock(mutex_);
    all.swap(inhibitors_);
  }
  for (auto& [id, inhibitor] : all) {
    inhibitor->release();
    if (inhibitor->watcher.joinable()) inhibitor->watcher.join();
  }
}

void LinuxPower::createAssertion(const std::string& type, int level, const std::string& name,
                                 Answer answer) {
  Dispatch& dispatch = platform::dispatch();
  if (type != preventUserIdleDisplaySleep || level != assertionLevelOn) {
    dispatch.async([answer = std::move(answer)] { answer(std::nullopt); });
    return;
  }
  std::lock_guard lock(mutex_);
  // Watchers of refused requests have ended or are about to: join them now.
  std::erase_if(inhibitors_, [](auto& entry) {
    if (!entry.second->refused.load()) return false;
    entry.second->watcher.join();
    return true;
  });
  auto inhibitor = std::make_shared<Inhibitor>();
  const std::uint32_t id = ++nextID_;
  inhibitors_[id] = inhibitor;
  inhibitor->watcher = std::thread(
      &LinuxPower::watch, inhibitor, program_, name, std::ref(dispatch),
      [id, answer = std::move(answer), report = refusalReport_](bool granted, std::string why) {
        if (!granted && report && !why.empty()) report(why);
        answer(granted ? std::optional<std::uint32_t>(id) : std::nullopt);
      });
}

// On the watcher's own thread; touches nothing of the LinuxPower, which may be gone
// once the assertion was released.
void LinuxPower::watch(std::shared_ptr<Inhibitor> inhibitor, std::string program, std::string why,
                       Dispatch& dispatch, std::function<void(bool, std::string)> answer) {
  auto reply = [&](bool granted, std::string why) {
    dispatch.async(
        [answer = std::move(answer), granted, why = std::move(why)] { answer(granted, why); });
  };
  auto refuse = [&](std::string why) {
    inhibitor->release();
    reply(false, std::move(why));
    inhibitor->refused.store(true);
  };
  int input[2], output[2], errors[2];
  if (::pipe2(input, O_CLOEXEC) != 0) return refuse(std::strerror(errno));
  if (::pipe2(output, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(input[0]);
    ::close(input[1]);
    return refuse(std::strerror(error));
  }
  if (::pipe2(errors, O_CLOEXEC) != 0) {
    const int error = errno;
    for (int fd : {input[0], input[1], output[0], output[1]}) ::close(fd);
    return refuse(std::strerror(error));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  std::string whyArgument = "--why=" + why;
  std::string what = "--what=idle", who = "--who=orlune", mode = "--mode=block", command = "cat";
  std::vector<char*> argv{program.data(), what.data(),    who.data(), whyArgument.data(),
                          mode.data(),    command.data(), nullptr};
  pid_t pid = -1;
  const int spawned =
      ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(output[1]);
  ::close(errors[1]);
  {
    std::lock_guard lock(inhibitor->mutex);
    if (spawned == 0 && !inhibitor->released) {
      inhibitor->keepAlive = input[1];
    } else {
      ::close(input[1]);
    }
  }
  if (spawned != 0) {
    ::close(output[0]);
    ::close(errors[0]);
    return refuse(program + " could not be started (" + std::strerror(spawned) + ")");
  }
  // Sent through `cat` and read back: the inhibitor is held once `cat` runs.
  bool granted = false, released = false;
  {
    std::lock_guard lock(inhibitor->mutex);
    released = inhibitor->released;
    const char probe = 'x';
    granted = inhibitor->keepAlive >= 0 && ::write(inhibitor->keepAlive, &probe, 1) == 1;
  }
  const ReadOutcome read =
      granted    ? readOneByte(output[0], inhibitor->wake[0], grantTimeoutMilliseconds)
      : released ? ReadOutcome::released
                 : ReadOutcome::ended;
  ::close(output[0]);
  if (read == ReadOutcome::byte) {
    reply(true, {});
    waitForChild(pid);   // until released, or until the inhibitor ends on its own
    ::close(errors[0]);  // kept open till then: a write to it must not kill the child
    return;
  }
  ::kill(pid, SIGTERM);  // one that hangs waiting for logind; still ours until reaped
  waitForChild(pid);
  std::string said = firstLine(errors[0]);
  ::close(errors[0]);
  // Given up by this process (released, or the program quits): nothing to tell.
  if (read == ReadOutcome::released) return refuse({});
  if (read == ReadOutcome::timedOut)
    return refuse(program + " got no answer from the system within " +
                  std::to_string(grantTimeoutMilliseconds / 1000) + " s");
  refuse(said.empty() ? program + " was refused" : program + ": " + said);
}

void LinuxPower::probe(ProbeAnswer answer) {
  if (prober_.joinable()) return;
  Dispatch& dispatch = platform::dispatch();
  prober_ = std::thread([this, &dispatch, answer = std::move(answer)] {
    std::string whyNot = runProbe(program_, probeMutex_, probeChild_, stopping_);
    {
      // Ended by quitting: nothing to tell.
      std::lock_guard lock(probeMutex_);
      if (stopping_) return;
    }
    if (!whyNot.empty()) available_.store(false);
    dispatch.async([answer, whyNot = std::move(whyNot)] { answer(whyNot); });
  });
}

// On the prober's thread: why the program cannot list the inhibitors, or empty when it
// can. The child is registered under `mutex`, so that quitting can end it.
std::string LinuxPower::runProbe(const std::string& program, std::mutex& mutex, pid_t& child,
                                 const bool& stopping) {
  int errors[2];
  if (::pipe2(errors, O_CLOEXEC) != 0) return std::strerror(errno);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);
  std::string name = program, list = "--list", pager = "--no-pager", legend = "--no-legend";
  std::vector<char*> argv{name.data(), list.data(), pager.data(), legend.data(), nullptr};
  pid_t pid = -1;
  int spawned = 0;
  {
    std::lock_guard lock(mutex);
    spawned = stopping ? ECANCELED
                       : ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(),
                                        environ);
    if (spawned == 0) child = pid;
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(errors[1]);
  if (spawned != 0) {
    ::close(errors[0]);
    return program + " could not be started (" + std::strerror(spawned) + ")";
  }
  // Its error output ends when it does; a hung one is ended after the grant's bound.
  std::string said;
  bool timedOut = false;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(grantTimeoutMilliseconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{errors[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) timedOut = true;
    if (ready <= 0) break;
    char buffer[512];
    const ssize_t n = ::read(errors[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (said.size() < 4096) said.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(errors[0]);
  {
    // Forgotten before it is reaped, so that its number is never signalled once reused.
    std::lock_guard lock(mutex);
    child = 0;
  }
  if (timedOut) ::kill(pid, SIGTERM);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  said = said.substr(0, said.find('\n'));
  while (!said.empty() && (said.back() == '\r' || said.back() == ' ')) said.pop_back();
  if (timedOut)
    return program + " got no answer from the system within " +
           std::to_string(grantTimeoutMilliseconds / 1000) + " s";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  return said.empty() ? program + " was refused" : program + ": " + said;
}

void LinuxPower::releaseAssertion(std::uint32_t id) {
  std::shared_ptr<Inhibitor> inhibitor;
  {
    std::lock_guard lock(mutex_);
    auto it = inhibitors_.find(id);
    if (it == inhibitors_.end()) return;
    inhibitor = std::move(it->second);
    inhibitors_.erase(it);
  }
  inhibitor->release();
  // The watcher sees the child end and finishes; nothing waits for it here.
  if (inhibitor->watcher.joinable()) inhibitor->watcher.detach();
}

}  // namespace orlune::platform::linux_desktop
