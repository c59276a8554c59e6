/*
 * Runs DesktopFailureNotices against a private D-Bus session bus started through GTestDBus. On
 * that bus StandInNotificationService owns org.freedesktop.Notifications and records the summary
 * and body of each Notify call. The fixture skips when dbus-daemon is missing and restores the
 * session bus address afterwards. One test drives FileDefaultsPersistence into failures and checks
 * which notices arrive, in which order and naming which files. The other test checks the escaping
 * of a notice's body.
 */
#include "platform/linux/desktop_notifications.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/linux/file_defaults.h"
#include "support/temp_folder.h"

namespace orlune::platform::linux_platform {
namespace {

using testing::ScopedEnv;
using testing::TempFolder;

// The summary and body of one Notify call, in the order it arrived.
struct Shown {
  std::string summary;
  std::string body;
};

// A session bus of the test's own (dbus-daemon) with a stand-in notification service on
// it, which notes every notification asked of it.
class StandInNotificationService {
 public:
  // g_test_dbus_up starts the daemon and points DBUS_SESSION_BUS_ADDRESS at it. Any early return
  // leaves owned_ false, so ready() reports the failure.
  StandInNotificationService() {
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);
    const char* address = g_test_dbus_get_bus_address(bus_);
    if (!address) return;
    address_ = address;
    // These flags make the connection authenticate as a client and register with the bus, which it
    // needs before it can own a name.
    service_ = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!service_) return;
    // Taken on the connection's own thread: no main loop needs to run.
    g_dbus_connection_add_filter(service_, &StandInNotificationService::filter, this, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        service_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply) {
      guint32 result = 0;
      g_variant_get(reply, "(u)", &result);
      owned_ = result == 1;  // the primary owner
      g_variant_unref(reply);
    }
  }
  // The connection is closed before the daemon is brought down, the reverse of the order they were
  // set up in.
  ~StandInNotificationService() {
    if (service_) {
      g_dbus_connection_close_sync(service_, nullptr, nullptr);
      g_object_unref(service_);
    }
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
  }

  bool ready() const { return owned_; }
  const std::string& address() const { return address_; }

  // Waits (bounded) until a notification with this summary came; all that came by then.
  std::vector<Shown> shownUntil(const std::string& summary) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, std::chrono::seconds(20), [&] {
      for (const auto& s : shown_)
        if (s.summary == summary) return true;
      return false;
    });
    return shown_;
  }

 private:
  // Any message that is not an incoming Notify method call passes on untouched. A Notify of the
  // expected signature is recorded, and every Notify is then released and consumed by returning
  // nullptr.
  static GDBusMessage* filter(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                              gpointer self) {
    if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL ||
        g_strcmp0(g_dbus_message_get_interface(message), "org.freedesktop.Notifications") != 0 ||
        g_strcmp0(g_dbus_message_get_member(message), "Notify") != 0)
      return message;
    auto* service = static_cast<StandInNotificationService*>(self);
    GVariant* body = g_dbus_message_get_body(message);
    if (body && g_variant_is_of_type(body, G_VARIANT_TYPE("(susssasa{sv}i)"))) {
      const gchar *summary = nullptr, *text = nullptr;
      // Children 3 and 4 of the Notify arguments are the summary and body. "&s" borrows the
      // strings from the message, so they are copied into Shown before the message is released.
      g_variant_get_child(body, 3, "&s", &summary);
      g_variant_get_child(body, 4, "&s", &text);
      std::lock_guard lock(service->mutex_);
      service->shown_.push_back({summary, text});
      service->arrived_.notify_all();
    }
    g_object_unref(message);
    return nullptr;
  }

  GTestDBus* bus_ = nullptr;
  GDBusConnection* service_ = nullptr;
  std::string address_;
  bool owned_ = false;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Shown> shown_;
};

// Only the pointer's value is compared after g_free; what it pointed to is never read.
bool hasDbusDaemon() {
  gchar* path = g_find_program_in_path("dbus-daemon");
  g_free(path);
  return path != nullptr;
}

class FailureNotificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!hasDbusDaemon()) GTEST_SKIP() << "dbus-daemon is not installed (scripts/deps.sh)";
    // Built only after the skip check, which is why it is held in an optional.
    service.emplace();
    ASSERT_TRUE(service->ready()) << "the stand-in did not get the service's name";
  }

  // The bus the test's daemon set for the session is restored after it.
  ScopedEnv sessionBus{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
  // Declared after sessionBus, so it is destroyed first and the daemon goes down before the
  // address is restored.
  std::optional<StandInNotificationService> service;
  TempFolder folder;
};

std::vector<std::string> summaries(const std::vector<Shown>& shown) {
  std::vector<std::string> out;
  for (const auto& s : shown) out.push_back(s.summary);
  return out;
}

TEST_F(FailureNotificationTest, AFailedSaveAndAFileSetAsideAreEachToldOnceNamingWhere) {
  DesktopFailureNotices notices;
  const auto file = folder / "config/defaults.json";
  std::filesystem::create_directories(file.parent_path());
  // The truncated JSON makes load fail, and the test expects it to load nothing and set the file
  // aside.
  ASSERT_TRUE(writeFileAtomically(file, "{\"format\": \"orlune-defaults\",").ok());
  FileDefaultsPersistence store(file, nullptr, &notices);
  EXPECT_TRUE(store.load().empty());
  ASSERT_TRUE(store.setAsidePath());

  // Neither file can be replaced now: a folder with something in it holds its place.
  for (const auto& blocked : {file, store.libraryFile()}) {
    std::filesystem::create_directories(blocked / "in the way");
  }
  // Two failed settings saves and two failed snippet saves are expected to give one notice each.
  EXPECT_FALSE(store.save({{"switcherEnabled", false}}));
  EXPECT_FALSE(store.save({{"switcherEnabled", true}}));
  EXPECT_FALSE(store.save({{"snippets", Data{'[', ']'}}}));
  EXPECT_FALSE(store.save({{"snippets", Data{'[', ' ', ']'}}}));
  // Told after the others on the same connection: once it came, so did they.
  notices.tell(FailureKind::keepAwakeUnavailable, "the last one");
  notices.flush();

  // Waits for the last notice, since the others were sent before it on the same connection.
  const auto shown = service->shownUntil("Keep-awake is not available");
  EXPECT_EQ(summaries(shown),
            (std::vector<std::string>{"Settings file set aside", "Settings are not saved",
                                      "Snippets are not saved", "Keep-awake is not available"}));
  ASSERT_EQ(shown.size(), 4u);
  // The set-aside notice must name both the original file and where it was moved.
  EXPECT_NE(shown[0].body.find(file.string()), std::string::npos) << shown[0].body;
  EXPECT_NE(shown[0].body.find(store.setAsidePath()->string()), std::string::npos)
      << shown[0].body;
  EXPECT_NE(shown[1].body.find("Could not save " + file.string()), std::string::npos)
      << shown[1].body;
  EXPECT_NE(shown[2].body.find("Could not save " + store.libraryFile().string()),
            std::string::npos)
      << shown[2].body;
}

TEST(FailureNotification, TheBodyIsPlainTextWhateverThePathHolds) {
  auto n = DesktopFailureNotices::notificationFor(FailureKind::settingsNotSaved,
                                                   "could not save /home/<me>/a&b: no room");
  EXPECT_EQ(n.summary, "Settings are not saved");
  // Only the first 41 characters are compared: the escaped path and ": ". The escaped characters
  // are "<", ">" and "&", and the rest of the body may vary.
  EXPECT_EQ(n.body.substr(0, 41), "Could not save /home/&lt;me&gt;/a&amp;b: ");
}

}  // namespace
}  // namespace orlune::platform::linux_platform
