/*
 * Starts a number of writer processes and drives them in lockstep through pipes. The constructor
 * launches each writer with its standard input and output redirected to two pipes, and with an
 * environment whose user folders point into the test folder. round() sends one byte to every
 * writer and then waits for one line from each. finish() closes every input and collects each
 * writer's last line and exit status. nextLines() is the reader both of them use; it keeps partial
 * output in each writer's heard string from one call to the next. The destructor kills and reaps
 * any writer that finish() did not reap.
 */
#include "support/shared_files_writers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace orlune::testing {
namespace {

// This is the total wait for one nextLines call: the deadline is fixed once per call, not once per
// poll.
constexpr auto patience = std::chrono::seconds(20);

// The posix_spawn family returns its error number instead of setting errno, so the result itself
// is the code that is thrown.
void check(int result, const char* what) {
  if (result != 0) throw std::system_error(result, std::generic_category(), what);
}

// The test's environment, with the user's folders pointed into the writer's own.
std::vector<std::string> environmentFor(const std::filesystem::path& folder,
                                        const std::string& name) {
  // The config folder is shared by every writer, while data, cache and home are per writer; for
  // example, the name w1 gets folder/data-w1 and folder/home-w1.
  const std::vector<std::pair<std::string, std::string>> own{
      {"XDG_CONFIG_HOME", (folder / "config").string()},
      {"XDG_DATA_HOME", (folder / ("data-" + name)).string()},
      {"XDG_CACHE_HOME", (folder / ("cache-" + name)).string()},
      {"HOME", (folder / ("home-" + name)).string()}};
  std::vector<std::string> out;
  // Matching on the key plus "=" replaces HOME but keeps a variable such as HOMEDIR, whose name
  // only starts with HOME.
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    bool replaced = false;
    for (const auto& [key, value] : own) replaced = replaced || entry.starts_with(key + "=");
    if (!replaced) out.emplace_back(entry);
  }
  // The four replacements are appended after the copied entries, so each of them appears exactly
  // once.
  for (const auto& [key, value] : own) out.push_back(key + "=" + value);
  return out;
}

}  // namespace

SharedFilesWriters::SharedFilesWriters(const std::filesystem::path& folder, int count,
                                       const std::string& mode)
    : settings_(folder / "config" / "orlune") {
  // The settings folder exists before any writer starts, so no writer has to create it while the
  // others do.
  std::filesystem::create_directories(settings_);
  for (int i = 0; i < count; ++i) {
    const std::string name = "w" + std::to_string(i);
    int in[2], out[2];
    // Both pipes are close-on-exec, so the child keeps only the duplicated copies on descriptors 0
    // and 1. Without this, it would also inherit the write end of its own input and never see end
    // of file.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
      throw std::system_error(errno, std::generic_category(), "pipe");
    posix_spawn_file_actions_t actions;
    check(posix_spawn_file_actions_init(&actions), "spawn actions");
    check(posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO), "stdin");
    check(posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO), "stdout");
    const std::string program = ORLUNE_SHARED_FILES_WRITER;
    const std::string settingsFolder = settings_.string();
    // posix_spawn takes non-const strings, hence the casts. The strings must stay alive until the
    // spawn call returns.
    std::vector<char*> args{
        const_cast<char*>(program.c_str()), const_cast<char*>(settingsFolder.c_str()),
        const_cast<char*>(name.c_str()), const_cast<char*>(mode.c_str()), nullptr};
    auto environment = environmentFor(folder, name);
    std::vector<char*> envp;
    // envp points into the strings of environment, so environment must outlive the spawn call.
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    Writer w;
    const int spawned =
        posix_spawn(&w.pid, program.c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // The parent keeps only the write end of the child's input and the read end of its output.
    // Closing the child's ends here is what lets the parent read end of file once the child exits.
    w.go = in[1];
    w.said = out[0];
    if (spawned != 0) {
      ::close(w.go);
      ::close(w.said);
      throw std::system_error(spawned, std::generic_category(), program);
    }
    writers_.push_back(w);
  }
}

// Descriptors and pids at -1 are skipped, so a writer that finish() already reaped is not killed
// again. SIGKILL comes before waitpid, so the destructor never waits on a writer that is still
// running.
SharedFilesWriters::~SharedFilesWriters() {
  for (auto& w : writers_) {
    if (w.go >= 0) ::close(w.go);
    if (w.said >= 0) ::close(w.said);
    if (w.pid > 0) {
      ::kill(w.pid, SIGKILL);
      ::waitpid(w.pid, nullptr, 0);
    }
  }
}

// The loop first takes any complete line already buffered, and polls only the writers still
// missing one. For example, if heard holds "saved\nsnip", the result is "saved" and "snip" stays
// buffered for the next call.
std::vector<std::string> SharedFilesWriters::nextLines() {
  std::vector<std::string> lines(writers_.size());
  std::vector<bool> have(writers_.size(), false);
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    std::vector<pollfd> waiting;
    std::vector<std::size_t> whose;
    for (std::size_t i = 0; i < writers_.size(); ++i) {
      auto& heard = writers_[i].heard;
      if (!have[i]) {
        if (auto end = heard.find('\n'); end != std::string::npos) {
          lines[i] = heard.substr(0, end);
          heard.erase(0, end + 1);
          have[i] = true;
        } else if (writers_[i].said >= 0) {
          waiting.push_back({writers_[i].said, POLLIN, 0});
          whose.push_back(i);
        }
      }
    }
    // Nothing is left to wait on once each writer has a line or has reached end of file. A writer
    // at end of file without a line keeps an empty string.
    if (waiting.empty()) return lines;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The remaining time is truncated to milliseconds, so less than 1 ms left counts as expired
    // rather than as a poll that never times out.
    if (left.count() <= 0) return lines;
    const int ready = ::poll(waiting.data(), waiting.size(), static_cast<int>(left.count()));
    // When poll is interrupted, every revents entry is still zero, so nothing is read and the next
    // pass recomputes the timeout.
    if (ready < 0 && errno != EINTR) return lines;
    for (std::size_t k = 0; k < waiting.size(); ++k) {
      // POLLHUP is included so that a writer that has exited is read, gets 0 and is closed;
      // otherwise it would keep being polled until the deadline.
      if (!(waiting[k].revents & (POLLIN | POLLHUP))) continue;
      auto& w = writers_[whose[k]];
      char buffer[256];
      // At most 256 bytes are read per wakeup; a longer line is assembled over several passes of
      // the loop.
      const ssize_t n = ::read(w.said, buffer, sizeof buffer);
      if (n > 0) {
        w.heard.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0) {
        ::close(w.said);
        w.said = -1;
      }
    }
  }
}

std::string SharedFilesWriters::round() {
  // One byte each, written one right after the other: the writers start together.
  for (auto& w : writers_) {
    const char go = 'g';
    // If any writer cannot take its byte, the round stops before waiting, and writers already
    // released are not heard from.
    if (::write(w.go, &go, 1) != 1) return "a writer is gone: " + std::string(std::strerror(errno));
  }
  std::string wrong;
  const auto lines = nextLines();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A writer that gave no line before the deadline is reported as having said "".
    if (lines[i] != "saved")
      wrong += "w" + std::to_string(i) + " said \"" + lines[i] + "\" instead of \"saved\"; ";
  }
  return wrong;
}

std::vector<std::string> SharedFilesWriters::finish() {
  // Closing each writer's input gives it end of file, after which nextLines collects the line it
  // prints.
  for (auto& w : writers_) {
    ::close(w.go);
    w.go = -1;
  }
  auto lines = nextLines();
  for (std::size_t i = 0; i < writers_.size(); ++i) {
    auto& w = writers_[i];
    // A writer that answered is waited for however long it takes to exit; only a silent one is
    // killed first, so that waitpid cannot block.
    if (lines[i].empty()) ::kill(w.pid, SIGKILL);  // it never said: not waited for longer
    int status = 0;
    ::waitpid(w.pid, &status, 0);
    // Setting pid to -1 keeps the destructor from killing or waiting for this process again. The
    // raw status is reported, so a writer killed by SIGKILL shows 9.
    w.pid = -1;
    // A writer that failed (a sanitizer's report) fails the test too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      lines[i] = "ended with status " + std::to_string(status) + " after \"" + lines[i] + "\"";
  }
  return lines;
}

}  // namespace orlune::testing
