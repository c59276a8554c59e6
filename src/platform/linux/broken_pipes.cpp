/*
 * Installs an empty SIGPIPE handler once per process, and only when SIGPIPE still has its default
 * disposition.
 */
#include "platform/linux/broken_pipes.h"

#include <signal.h>

#include <mutex>

namespace orlune::platform::linux_desktop {

namespace {
void noteBrokenPipe(int) {}
}  // namespace

void ignoreBrokenPipes() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
    struct sigaction action {};
    action.sa_handler = noteBrokenPipe;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls that the signal interrupted, instead of letting them fail
    // with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &action, nullptr);
  });
}

}  // namespace orlune::platform::linux_desktop
