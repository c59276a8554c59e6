/*
 * Sends desktop notifications to org.freedesktop.Notifications over a private session-bus
 * connection, opened lazily on the first send. DesktopFailureNotices::tell records each failure
 * kind once, builds its text with notificationFor and hands it to SessionNotifier::send. send
 * locks the notifier, gets the connection and fires a Notify call whose reply is never awaited.
 * Queued calls go out through flush or the destructor.
 */
#include "platform/linux/desktop_notifications.h"

#include <gio/gio.h>

#include <cstdlib>
#include <system_error>
#include <utility>

namespace orlune::platform::linux_platform {
namespace {

constexpr int notifyTimeoutMilliseconds = 5000;

// A bus named in the environment or the session's own socket.
std::string sessionBusAddress() {
  // An address in the environment wins; an empty value counts as unset.
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
    return address;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  if (!runtime || !*runtime) return {};
  const auto socket = std::filesystem::path(runtime) / "bus";
  // Without the socket the address stays empty, so no bus is used and none is launched.
  if (!std::filesystem::is_socket(socket, ec)) return {};
  // Escaped so characters that the address syntax reserves survive in the path.
  gchar* escaped = g_dbus_address_escape_value(socket.c_str());
  std::string address = std::string("unix:path=") + escaped;
  g_free(escaped);
  return address;
}

}  // namespace

std::string escapedMarkup(const std::string& text) {
  gchar* escaped = g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size()));
  std::string out(escaped);
  g_free(escaped);
  return out;
}

SessionNotifier::~SessionNotifier() {
  if (!bus_) return;
  // Flushed before closing so Notify calls still queued are not dropped with the connection.
  g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
  g_dbus_connection_close_sync(bus_, nullptr, nullptr);
  g_object_unref(bus_);
}

GDBusConnection* SessionNotifier::connection() {
  // Only the first call tries to connect. After a failure bus_ stays null and every later call
  // returns null without retrying.
  if (std::exchange(tried_, true)) return bus_;
  const std::string address = sessionBusAddress();
  if (address.empty()) return nullptr;
  // MESSAGE_BUS_CONNECTION registers with the bus, which a call to a named service needs.
  bus_ = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  return bus_;
}

bool SessionNotifier::send(const DesktopNotification& n) {
  std::lock_guard lock(mutex_);
  GDBusConnection* bus = connection();
  if (!bus) return false;
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  if (!n.picture.empty()) {
    // A path that cannot become a file URI, such as a relative one, only loses the image hint.
    if (gchar* uri = g_filename_to_uri(n.picture.c_str(), nullptr, nullptr)) {
      g_variant_builder_add(&hints, "{sv}", "image-path", g_variant_new_string(uri));
      g_free(uri);
    }
  }
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  // Replaces-id 0 asks for a new notification and an expiry of -1 leaves the timeout to the
  // server. A null callback discards the reply.
  g_dbus_connection_call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                         "org.freedesktop.Notifications", "Notify",
                         g_variant_new("(susssasa{sv}i)", "orlune", 0u, n.icon.c_str(),
                                       n.summary.c_str(), n.body.c_str(), &actions, &hints, -1),
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, notifyTimeoutMilliseconds,
                         nullptr, nullptr, nullptr);
  return true;
}

void SessionNotifier::flush() {
  std::lock_guard lock(mutex_);
  if (bus_) g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
}

DesktopNotification DesktopFailureNotices::notificationFor(FailureKind kind,
                                                           const std::string& what) {
  std::string summary;
  std::string after;
  switch (kind) {
    case FailureKind::settingsNotSaved:
      summary = "Settings are not saved";
      after = " Changes last only until orlune quits, unless a later save succeeds.";
      break;
    case FailureKind::snippetsNotSaved:
      summary = "Snippets are not saved";
      after = " Changes last only until orlune quits, unless a later save succeeds.";
      break;
    case FailureKind::settingsSetAside:
      summary = "Settings file set aside";
      break;
    case FailureKind::snippetsSetAside:
      summary = "Snippet library set aside";
      break;
    case FailureKind::keepAwakeUnavailable:
      summary = "Keep-awake is not available";
      break;
  }
  std::string body = what;
  // Only the first byte is raised, in ASCII: "disk full" becomes "Disk full." before the trailing
  // text is added and the whole is escaped.
  if (!body.empty()) body.front() = static_cast<char>(g_ascii_toupper(body.front()));
  if (!body.empty() && body.back() != '.') body += '.';
  return {summary, escapedMarkup(body + after), "dialog-warning", {}};
}

void DesktopFailureNotices::tell(FailureKind kind, const std::string& what) {
  {
    std::lock_guard lock(mutex_);
    // The kind is recorded before sending, so two threads with the same kind send once, and a
    // failed send still counts as told. The lock is released before send, which takes the
    // notifier's own mutex.
    if (!told_.insert(kind).second) return;
  }
  notifier_.send(notificationFor(kind, what));
}

}  // namespace orlune::platform::linux_platform
