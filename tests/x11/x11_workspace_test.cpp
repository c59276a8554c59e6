#include <gmock/gmock.h>

#include <algorithm>
#include <QColor>
#include <QImage>
#include <any>

#include "platform/notifications.h"
#include "x11_fixture.h"

namespace orlune::x11test {
namespace {

using platform::RunningApplicationPtr;
using platform::Workspace;

class X11WorkspaceTest : public X11Test {
 protected:
  void TearDown() override {
    subscriptions_.clear();
    X11Test::TearDown();
  }
  RunningApplicationPtr find(platform::ProcessID pid) {
    for (const auto& app : desktop->workspace().runningApplications())
      if (app->processIdentifier() == pid) return app;
    return nullptr;
  }
  // Records the applications of every notification of that name.
  std::vector<platform::ProcessID>& observe(std::string_view name) {
    auto& seen = notified_[std::string(name)];
    subscriptions_.push_back(desktop->workspace().notificationCenter().addObserver(
        std::string(name), nullptr, platform::NotificationCenter::Delivery::mainQueue,
        [&seen](const platform::Notification& n) {
          if (auto* app = std::any_cast<RunningApplicationPtr>(&n.payload); app && *app)
            seen.push_back((*app)->processIdentifier());
        }));
    return seen;
  }
  static bool contains(const std::vector<platform::ProcessID>& list, platform::ProcessID pid) {
    return std::find(list.begin(), list.end(), pid) != list.end();
  }

  std::map<std::string, std::vector<platform::ProcessID>> notified_;
  std::vector<platform::Subscription> subscriptions_;
};

TEST_F(X11WorkspaceTest, ListsEachProcessWithWindowsAsANamedRegularApplication) {
  auto& launched = observe(Workspace::didLaunchApplication);
  auto alpha = startWindow("Alpha");
  auto beta = startWindow("Beta");

  auto apps = desktop->workspace().runningApplications();
  // The program itself comes first, from the desktop's own workspace.
  ASSERT_FALSE(apps.empty());
  EXPECT_EQ(apps.front()->processIdentifier(), desktop->workspace().ownProcessIdentifier());
  for (auto* window : {alpha.get(), beta.get()}) {
    auto app = find(window->pid());
    ASSERT_TRUE(app) << "no application for process " << window->pid();
    EXPECT_EQ(app->activationPolicy(), platform::ActivationPolicy::regular);
    EXPECT_FALSE(app->isTerminated());
  }
  EXPECT_EQ(find(alpha->pid())->localizedName(), "Alpha");
  EXPECT_EQ(find(beta->pid())->localizedName(), "Beta");
  // Without a desktop entry the window class identifies the application.
  EXPECT_EQ(find(alpha->pid())->bundleIdentifier(), "Alpha");
  EXPECT_EQ(std::count_if(apps.begin(), apps.end(),
                          [&](const auto& a) { return a->processIdentifier() == alpha->pid(); }),
            1);
  // Each launch is told from the root window's client list.
  EXPECT_TRUE(
      waitFor([&] { return contains(launched, alpha->pid()) && contains(launched, beta->pid()); }));

  // A workspace made later finds them running, and tells of no launch.
  platform::x11::X11Workspace later(desktop->connection(), own, dispatch);
  std::vector<platform::ProcessID> launchedLater;
  auto subscription = later.notificationCenter().addObserver(
      std::string(Workspace::didLaunchApplication), nullptr,
      platform::NotificationCenter::Delivery::mainQueue,
      [&](const platform::Notification&) { launchedLater.push_back(0); });
  EXPECT_EQ(later.runningApplication(alpha->pid())->localizedName(), "Alpha");
  auto gamma = startWindow("Gamma");
  EXPECT_TRUE(waitFor([&] { return launchedLater.size() == 1; }));
  EXPECT_TRUE(later.runningApplication(gamma->pid()));
}

TEST_F(X11WorkspaceTest, TheIconIsTheWindowsOwn) {
  auto alpha = startWindow("Alpha");
  auto app = find(alpha->pid());
  ASSERT_TRUE(app);
  platform::Image icon = app->icon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_GE(icon.qimage()->width(), 32);
  EXPECT_EQ(icon.qimage()->pixelColor(16, 16), QColor(Qt::red));
}

TEST_F(X11WorkspaceTest, ADesktopEntryNamesAndIdentifiesTheApplication) {
  std::string askedClass;
  desktop->workspace().setDesktopEntryLookup(
      [&](std::string_view windowClass,
          std::string_view) -> std::optional<platform::x11::DesktopEntryMatch> {
        askedClass = windowClass;
        if (windowClass != "Gamma") return std::nullopt;
        return platform::x11::DesktopEntryMatch{"org.example.Gamma.desktop",
                                                "Gamma Editor",
                                                "/usr/share/applications/org.example.Gamma.desktop",
                                                {}};
      });
  auto gamma = startWindow("Gamma");
  auto app = find(gamma->pid());
  ASSERT_TRUE(app);
  EXPECT_EQ(askedClass, "Gamma");
  EXPECT_EQ(app->localizedName(), "Gamma Editor");
  EXPECT_EQ(app->bundleIdentifier(), "org.example.Gamma.desktop");
  EXPECT_EQ(app->bundlePath(), "/usr/share/applications/org.example.Gamma.desktop");
}

TEST_F(X11WorkspaceTest, ActivatesTheChosenApplicationAndTellsOfIt) {
  auto alpha = startWindow("Alpha");
  auto beta = startWindow("Beta");
  ASSERT_TRUE(activate(beta->window()));
  auto& activated = observe(Workspace::didActivateApplication);
  auto& deactivated = observe(Workspace::didDeactivateApplication);

  auto app = find(alpha->pid());
  ASSERT_TRUE(app);
  EXPECT_TRUE(app->activate(platform::RunningApplication::activateAllWindows));
  EXPECT_TRUE(waitFor([&] { return activeWindow() == alpha->window(); }));
  EXPECT_TRUE(waitFor([&] { return contains(activated, alpha->pid()); }));
  EXPECT_TRUE(contains(deactivated, beta->pid()));
  EXPECT_TRUE(app->isActive());
  ASSERT_TRUE(desktop->workspace().frontmostApplication());
  EXPECT_EQ(desktop->workspace().frontmostApplication()->processIdentifier(), alpha->pid());
}

TEST_F(X11WorkspaceTest, HideMinimisesAndTerminateClosesEveryWindow) {
  auto alpha = startWindow("Alpha");
  auto app = find(alpha->pid());
  ASSERT_TRUE(app);
  auto& terminated = observe(Workspace::didTerminateApplication);

  EXPECT_FALSE(app->isHidden());
  EXPECT_TRUE(app->hide());
  EXPECT_TRUE(waitFor([&] { return app->isHidden(); }));

  // Closing its only window ends the test window's process.
  EXPECT_TRUE(app->terminate());
  EXPECT_TRUE(waitFor([&] { return !alpha->isRunning(); }));
  EXPECT_TRUE(waitFor([&] { return contains(terminated, alpha->pid()); }));
  EXPECT_TRUE(app->isTerminated());
  EXPECT_FALSE(find(alpha->pid()));
}

TEST_F(X11WorkspaceTest, AnApplicationThatVanishedIsNoErrorOnlyNothingToDo) {
  auto alpha = startWindow("Alpha");
  auto app = find(alpha->pid());
  ASSERT_TRUE(app);
  alpha->kill();
  // Asked before the window manager has told of the vanished window, and after.
  EXPECT_FALSE(app->activate(0));
  EXPECT_TRUE(waitFor([&] { return !listed(alpha->window()); }));
  EXPECT_FALSE(app->activate(0));
  EXPECT_FALSE(app->hide());
  EXPECT_FALSE(app->terminate());
  EXPECT_TRUE(app->isTerminated());
  // The connection is still good.
  EXPECT_FALSE(xcb_connection_has_error(desktop->connection().xcb()));
}

TEST_F(X11WorkspaceTest, AnErrorOfAnUnwaitedRequestIsTakenFromTheEventStream) {
  auto& x = desktop->connection();
  const std::uint64_t before = x.failedRequests();
  // A window that does not exist: the server answers with an error event.
  x.sendWithoutWaiting(xcb_map_window(x.xcb(), 0x1fffff3));
  x.flush();
  EXPECT_TRUE(waitFor([&] { return x.failedRequests() == before + 1; }));
}

}  // namespace
}  // namespace orlune::x11test
