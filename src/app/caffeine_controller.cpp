#include "app/caffeine_controller.h"

#include "platform/feedback.h"
#include "platform/notifications.h"
#include "platform/power.h"
#include "platform/services.h"
#include "platform/workspace.h"

namespace orlune::app {

CaffeineController& CaffeineController::shared() {
  static CaffeineController controller;
  return controller;
}

std::string CaffeineController::didChangeNotification() {
  return platform::workspace().mainBundleIdentifier().value_or("orlune") + ".caffeineDidChange";
}

void CaffeineController::caffeinate() {
  if (isCaffeinated_) return;
  std::optional<std::uint32_t> id;
  if (auto* power = platform::services().power) {
    id = power->createAssertion(platform::PowerManagement::preventUserIdleDisplaySleep,
                                platform::PowerManagement::assertionLevelOn, assertionName);
  }
  if (!id) {
    if (auto* beeper = platform::services().beeper) beeper->beep();
    return;
  }
  assertionID_ = *id;
  isCaffeinated_ = true;
  postChange();
}

void CaffeineController::decaffeinate() {
  if (!isCaffeinated_) return;
  if (auto* power = platform::services().power) power->releaseAssertion(assertionID_);
  assertionID_ = 0;
  isCaffeinated_ = false;
  postChange();
}

void CaffeineController::toggle() {
  if (isCaffeinated_)
    decaffeinate();
  else
    caffeinate();
}

void CaffeineController::postChange() {
  platform::notifications().post(didChangeNotification(), this);
}

}  // namespace orlune::app
