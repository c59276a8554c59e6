/*
 * Turns SIGINT and SIGTERM into calls on the event loop's thread. The handler writes the signal
 * number as one byte into one end of a socket pair. A QSocketNotifier on the other end calls
 * drain(), which reads the bytes and passes each one to the callback. The write end sits in a
 * file-scope variable that the handler can reach, and while it is set no second instance sets
 * anything up.
 */
#include "platform/linux/quit_signals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace orlune::platform::linux_platform {
namespace {

// Stays -1 while no instance owns the socket pair, so a signal that arrives then writes nothing.
volatile std::sig_atomic_t writeEnd = -1;

// Async-signal-safe: one write() to a non-blocking socket, errno kept.
void handleSignal(int signal) {
  const int savedErrno = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  if (writeEnd >= 0) {
    ssize_t written = ::write(writeEnd, &byte, 1);
    (void)written;  // a full socket already holds a wake-up
  }
  errno = savedErrno;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
  // A second instance returns here with nothing installed, so isActive() answers false for it.
  if (writeEnd >= 0) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds_) != 0) return;
  writeEnd = fds_[1];
  notifier_ = std::make_unique<QSocketNotifier>(fds_[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                   [this] { drain(); });

  struct sigaction action {};
  action.sa_handler = handleSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND puts back the default action after the first delivery, so a second Ctrl-C ends
  // the process; SA_RESTART resumes system calls that the signal interrupted.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  active_ = ::sigaction(SIGINT, &action, &previousInt_) == 0 &&
            ::sigaction(SIGTERM, &action, &previousTerm_) == 0;
}

QuitSignals::~QuitSignals() {
  if (fds_[0] < 0) return;
  ::sigaction(SIGINT, &previousInt_, nullptr);
  ::sigaction(SIGTERM, &previousTerm_, nullptr);
  notifier_.reset();
  // Cleared only after the earlier handlers are back and before the descriptors close.
  writeEnd = -1;
  ::close(fds_[0]);
  ::close(fds_[1]);
}

void QuitSignals::drain() {
  unsigned char bytes[16];
  for (;;) {
    ssize_t n = ::read(fds_[0], bytes, sizeof bytes);
    // When the read fails with EAGAIN on the non-blocking socket, the socket is empty and the loop
    // ends.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t i = 0; i < n; ++i)
      if (onSignal_) onSignal_(bytes[i]);
  }
}

}  // namespace orlune::platform::linux_platform
