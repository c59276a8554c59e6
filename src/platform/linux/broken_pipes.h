#pragma once

namespace orlune::platform::linux_desktop {

// Makes a write to a pipe or socket whose reader is gone fail with EPIPE instead of
// ending the process. A handler that does nothing, not SIG_IGN: an ignored SIGPIPE
// would be inherited by every program the user starts from here, a handler is reset
// on exec. Idempotent, and leaves alone a disposition someone else chose.
void ignoreBrokenPipes();

}  // namespace orlune::platform::linux_desktop
