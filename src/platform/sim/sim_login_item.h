/*
 * Test double for the login-item service: public fields set its status, whether registering needs
 * approval and which errors to return, and counters record every call.
 */
#pragma once
// A simulated login-item service with all four statuses and failures on request.

#include <functional>
#include <optional>
#include <string>

#include "platform/login_item.h"

namespace orlune::platform::sim {

class SimLoginItem final : public LoginItemService {
 public:
  LoginItemStatus status() const override { return state; }
  std::optional<std::string> registerItem() override {
    ++registerCalls;
    // An error leaves the status unchanged and sends no effect, though the call is still counted.
    if (registerError) return registerError;
    // A first registration may wait for the user's approval.
    state = approvalNeeded ? LoginItemStatus::requiresApproval : LoginItemStatus::enabled;
    if (onEffect) onEffect("login item registered");
    return std::nullopt;
  }
  std::optional<std::string> unregisterItem() override {
    ++unregisterCalls;
    if (unregisterError) return unregisterError;
    // Unless an error is set, unregistering ends in notRegistered from any status.
    state = LoginItemStatus::notRegistered;
    if (onEffect) onEffect("login item unregistered");
    return std::nullopt;
  }
  void openSystemSettingsLoginItems() override { ++settingsOpened; }

  LoginItemStatus state = LoginItemStatus::notRegistered;
  bool approvalNeeded = false;
  std::optional<std::string> registerError;
  std::optional<std::string> unregisterError;
  int registerCalls = 0;
  int unregisterCalls = 0;
  int settingsOpened = 0;
  std::function<void(const std::string&)> onEffect;
};

}  // namespace orlune::platform::sim
