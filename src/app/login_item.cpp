/*
 * Keeps the login-item registration in step with the launch-at-login setting through the
 * platform's login-item service, and does nothing when that service is absent. Failures go to the
 * platform logger. The subsystem is the bundle identifier, or "orlune" when there is no workspace
 * or identifier.
 */
#include "app/login_item.h"

#include <optional>
#include <string>

#include "app/defaults.h"
#include "platform/defaults.h"
#include "platform/feedback.h"
#include "platform/login_item.h"
#include "platform/services.h"
#include "platform/workspace.h"

namespace orlune::app::LoginItem {
namespace {

using platform::LoginItemStatus;

void logFailure(const char* operation, const std::string& description) {
  auto* logger = platform::services().logger;
  if (!logger) return;
  std::string subsystem = "orlune";
  if (auto* ws = platform::services().workspace)
    subsystem = ws->mainBundleIdentifier().value_or("orlune");
  logger->log(platform::LogLevel::error, subsystem, "LoginItem",
              std::string("Failed to ") + operation + " login item: " + description);
}

}  // namespace

void setEnabled(bool enabled) {
  auto* service = platform::services().loginItem;
  if (!service) return;
  LoginItemStatus status = service->status();
  if (enabled) {
    // Skipping when the item is already in the wanted state avoids a redundant call. Even so,
    // requiresApproval still leads to registerItem when enabling, and any status other than
    // notRegistered leads to unregisterItem.
    if (status == LoginItemStatus::enabled) return;
    if (auto error = service->registerItem()) logFailure("register", *error);
  } else {
    if (status == LoginItemStatus::notRegistered) return;
    if (auto error = service->unregisterItem()) logFailure("unregister", *error);
  }
}

void syncWithDefaults() {
  setEnabled(settings::launchAtLoginEnabled());
}

bool needsApproval() {
  auto* service = platform::services().loginItem;
  return service && service->status() == LoginItemStatus::requiresApproval;
}

void openLoginItemsSettings() {
  if (auto* service = platform::services().loginItem) service->openSystemSettingsLoginItems();
}

}  // namespace orlune::app::LoginItem
