#pragma once
// The session's notification service (org.freedesktop.Notifications on the session
// bus, through GIO), and the failures the program tells through it.

#include <filesystem>
#include <mutex>
#include <set>
#include <string>

#include "platform/failure_notices.h"

typedef struct _GDBusConnection GDBusConnection;

namespace orlune::platform::linux_platform {

struct DesktopNotification {
  std::string summary;
  std::string body;  // markup escaped (see escapedMarkup)
  std::string icon;  // an icon name of the theme
  std::filesystem::path picture;  // shown with it; empty for none
};

// The text as the service's body markup shows it literally.
std::string escapedMarkup(const std::string& text);

// A connection of its own to the session bus, made at the first notification: the
// bus's shared connection would end the process should the bus go away first.
class SessionNotifier {
 public:
  SessionNotifier() = default;
  // Sends what was asked and closes the connection.
  ~SessionNotifier();
  SessionNotifier(const SessionNotifier&) = delete;
  SessionNotifier& operator=(const SessionNotifier&) = delete;

  // Asks the service to show it, without waiting for an answer. False when the session
  // has no bus: none is started for the occasion (an autolaunched bus would outlive the
  // program). Any thread.
  bool send(const DesktopNotification& notification);
  // Until what was sent has gone out.
  void flush();

 private:
  GDBusConnection* connection();
  std::mutex mutex_;
  GDBusConnection* bus_ = nullptr;
  bool tried_ = false;
};

// Failures told by desktop notification, each kind once per run; without a notification
// service they are on standard error only, where the stores say them anyway.
class DesktopFailureNotices final : public FailureNotices {
 public:
  void tell(FailureKind kind, const std::string& what) override;
  void flush() { notifier_.flush(); }

  // What the notification of a failure says.
  static DesktopNotification notificationFor(FailureKind kind, const std::string& what);

 private:
  std::mutex mutex_;
  std::set<FailureKind> told_;
  SessionNotifier notifier_;
};

}  // namespace orlune::platform::linux_platform
