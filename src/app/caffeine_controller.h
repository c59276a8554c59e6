#pragma once
// Keep-awake: one process-wide switch that holds a power assertion against idle
// display sleep while it is on.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace orlune::app {

class CaffeineController {
 public:
  static constexpr const char* assertionName = "orlune keeping your Mac awake";

  // The process-wide switch, made on first use.
  static CaffeineController& shared();
  // The bundle identifier followed by ".caffeineDidChange"; object: the controller.
  static std::string didChangeNotification();

  CaffeineController() = default;
  CaffeineController(const CaffeineController&) = delete;
  CaffeineController& operator=(const CaffeineController&) = delete;

  bool isCaffeinated() const { return isCaffeinated_; }
  std::uint32_t assertionID() const { return assertionID_; }

  // Each posts the change notification only when the state really changes; a refused
  // assertion beeps and changes nothing. Switching on asks the system without waiting:
  // the state changes when it answers (on the main queue), and a second request meanwhile
  // adds nothing.
  void caffeinate();
  // Also drops a request still unanswered (its assertion is released when it comes).
  void decaffeinate();
  void toggle();
  // Whether the system can keep the display awake; switching on beeps when it cannot.
  static bool isAvailable();
  // Tells the observers that the system's answer to isAvailable() changed.
  void availabilityChanged() { postChange(); }
  bool isRequestPending() const { return !pending_.expired(); }

 private:
  struct Request {};
  void answered(const std::shared_ptr<Request>& request, std::optional<std::uint32_t> id);
  void postChange();

  bool isCaffeinated_ = false;
  std::uint32_t assertionID_ = 0;
  // Owned by the answer the power service holds: a service that goes without answering
  // leaves nothing pending.
  std::weak_ptr<Request> pending_;
  // Answers that come after the controller went find it gone.
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

}  // namespace orlune::app
