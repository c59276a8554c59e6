#include "tools/screencapture/presenting.h"

// GIO names a member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QBuffer>
#include <QImageWriter>
#include <cstdlib>
#include <system_error>

namespace orlune::screencapture {
namespace {

GDBusConnection* sessionBus = nullptr;

// A bus named in the environment or the session's own socket; never one started for the
// occasion (an autolaunched bus would outlive this tool).
bool sessionHasBus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  return runtime && *runtime &&
         std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", ec);
}

}  // namespace

QByteArray encodePng(const QImage& picture) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  // Qt's PNG quality runs from 0 (smallest) to 100 (fastest).
  writer.setQuality(80);
  if (!writer.write(picture)) return {};
  return bytes;
}

NotificationText savedNotification(const std::filesystem::path& saved) {
  gchar* name = g_markup_escape_text(saved.filename().c_str(), -1);
  gchar* folder = g_markup_escape_text(saved.parent_path().c_str(), -1);
  NotificationText text{"Screenshot saved",
                        std::string(name) + " in " + folder + ", and copied to the clipboard."};
  g_free(name);
  g_free(folder);
  return text;
}

void notify(const NotificationText& text, const std::filesystem::path& picture) {
  if (!sessionHasBus()) return;
  if (!sessionBus) sessionBus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!sessionBus) return;
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  if (gchar* uri = g_filename_to_uri(picture.c_str(), nullptr, nullptr)) {
    g_variant_builder_add(&hints, "{sv}", "image-path", g_variant_new_string(uri));
    g_free(uri);
  }
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_dbus_connection_call(sessionBus, "org.freedesktop.Notifications",
                         "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                         "Notify",
                         g_variant_new("(susssasa{sv}i)", "orlune", 0u, "image-x-generic",
                                       text.summary.c_str(), text.body.c_str(), &actions, &hints,
                                       -1),
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr,
                         nullptr);
}

void flushNotifications() {
  if (sessionBus) g_dbus_connection_flush_sync(sessionBus, nullptr, nullptr);
}

}  // namespace orlune::screencapture
