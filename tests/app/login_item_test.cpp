/*
 * Tests LoginItem against the simulated login-item service. setEnabled calls register or
 * unregister only when the current status differs from the wanted state. syncWithDefaults applies
 * the stored launchAtLoginEnabled setting. A failed call is logged once, without undoing the
 * setting, and a need for approval shows up only after a sync.
 */
#include "app/login_item.h"

#include "platform/defaults.h"
#include "support/sim_fixture.h"

namespace orlune::app {
namespace {

using platform::LoginItemStatus;

class LoginItemTest : public testing::SimDesktopTest {};

TEST_F(LoginItemTest, CallsOnlyWhatTheStatusNeeds) {
  struct Case {
    LoginItemStatus status;
    bool enable;
    int registers, unregisters;
  };
  // Enabling registers from every status but enabled, including requiresApproval and notFound.
  // Disabling unregisters from every status but notRegistered.
  const Case cases[] = {
      {LoginItemStatus::enabled, true, 0, 0},
      {LoginItemStatus::notRegistered, true, 1, 0},
      {LoginItemStatus::requiresApproval, true, 1, 0},
      {LoginItemStatus::notFound, true, 1, 0},
      {LoginItemStatus::notRegistered, false, 0, 0},
      {LoginItemStatus::enabled, false, 0, 1},
      {LoginItemStatus::requiresApproval, false, 0, 1},
      {LoginItemStatus::notFound, false, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.status));
    // Resetting the whole simulated item zeroes the call counts for each case.
    desktop.loginItem = {};
    desktop.loginItem.state = c.status;
    LoginItem::setEnabled(c.enable);
    EXPECT_EQ(desktop.loginItem.registerCalls, c.registers);
    EXPECT_EQ(desktop.loginItem.unregisterCalls, c.unregisters);
  }
  // None of these calls fail, so nothing is logged.
  EXPECT_TRUE(desktop.logger.records.empty());
}

TEST_F(LoginItemTest, FailedUnregisterLogsOnceAndKeepsTheSetting) {
  desktop.defaults.set("launchAtLoginEnabled", false);
  desktop.loginItem.state = LoginItemStatus::enabled;
  desktop.loginItem.unregisterError = "Operation not permitted";
  // The stored false is applied to an enabled item, so an unregister is attempted and fails.
  LoginItem::syncWithDefaults();
  ASSERT_EQ(desktop.logger.records.size(), 1u);
  const auto& r = desktop.logger.records[0];
  EXPECT_EQ(r.level, platform::LogLevel::error);
  EXPECT_EQ(r.subsystem, "com.orlune.orlune");
  EXPECT_EQ(r.category, "LoginItem");
  EXPECT_EQ(r.message, "Failed to unregister login item: Operation not permitted");
  // The failure leaves the stored setting and the item's status as they were.
  EXPECT_EQ(desktop.defaults.storedObject("launchAtLoginEnabled"), platform::Value(false));
  EXPECT_EQ(desktop.loginItem.state, LoginItemStatus::enabled);
}

TEST_F(LoginItemTest, ApprovalIsSurfaced) {
  desktop.defaults.set("launchAtLoginEnabled", true);
  desktop.loginItem.approvalNeeded = true;
  // The simulated flag is set, yet needsApproval stays false until a sync has asked the service.
  EXPECT_FALSE(LoginItem::needsApproval());
  LoginItem::syncWithDefaults();
  EXPECT_TRUE(LoginItem::needsApproval());
  LoginItem::openLoginItemsSettings();
  EXPECT_EQ(desktop.loginItem.settingsOpened, 1);
}

}  // namespace
}  // namespace orlune::app
