#include "platform/linux/linux_power.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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
