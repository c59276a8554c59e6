/*
 * Runs the keep-awake switch. caffeinate asks the power service for an assertion against idle
 * display sleep and keeps only a weak record of the request. The asynchronous answer then does one
 * of three things: it turns the switch on, it beeps on a refusal, or it releases an assertion that
 * is no longer wanted. decaffeinate drops a pending request and releases any assertion it holds.
 * Every real change posts the change notification with the controller as its object.
 */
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
  // A fixed prefix stands in when the workspace reports no bundle identifier.
  return platform::workspace().mainBundleIdentifier().value_or("orlune") + ".caffeineDidChange";
}

namespace {

void beep() {
  if (auto* beeper = platform::services().beeper) beeper->beep();
}

void releaseUnwanted(std::uint32_t id) {
  if (auto* power = platform::services().power) power->releaseAssertion(id);
}

}  // namespace

bool CaffeineController::isAvailable() {
  auto* power = platform::services().power;
  return power && power->isAvailable();
}

void CaffeineController::caffeinate() {
  if (isCaffeinated_ || isRequestPending()) return;
  auto* power = platform::services().power;
  if (!power || !power->isAvailable()) {
    beep();
    return;
  }
  // Only the callback holds the request strongly, so pending_ stays unexpired while the power
  // service keeps that callback. answered compares against pending_ to tell a live request from a
  // cancelled or replaced one.
  auto request = std::make_shared<Request>();
  pending_ = request;
  power->createAssertion(
      platform::PowerManagement::preventUserIdleDisplaySleep,
      platform::PowerManagement::assertionLevelOn, assertionName,
      [this, alive = std::weak_ptr<int>(lifetime_), request](std::optional<std::uint32_t> id) {
        if (!alive.expired()) {
          answered(request, id);
        } else if (id) {
          releaseUnwanted(*id);
        }
      });
}

void CaffeineController::answered(const std::shared_ptr<Request>& request,
                                  std::optional<std::uint32_t> id) {
  // decaffeinate reset pending_, or it now names another request, so this answer is stale and its
  // assertion is unwanted.
  if (pending_.lock() != request) {
    // Switched off before the system answered.
    if (id) releaseUnwanted(*id);
    return;
  }
  pending_.reset();
  if (!id) {
    beep();
    return;
  }
  assertionID_ = *id;
  isCaffeinated_ = true;
  postChange();
}

void CaffeineController::decaffeinate() {
  pending_.reset();
  // A call while only a request is pending just drops the request and posts nothing.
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
