#pragma once
// Failures a person must learn of though no window shows them: a program started at
// login has no terminal to read. Standard error still says each as it happens; these
// are told where the person looks (a desktop notification), once per kind and run.

#include <string>

namespace orlune::platform {

enum class FailureKind {
  settingsNotSaved,
  snippetsNotSaved,
  settingsSetAside,  // the settings file could not be read and was moved aside
  snippetsSetAside,  // the same for the snippet library's file
  keepAwakeUnavailable,
};

class FailureNotices {
 public:
  virtual ~FailureNotices() = default;
  // `what` says what failed and where, as standard error does. Any thread.
  virtual void tell(FailureKind kind, const std::string& what) = 0;
};

// The installed notices' tell; nothing when none are installed.
void tellFailure(FailureKind kind, const std::string& what);

}  // namespace orlune::platform
