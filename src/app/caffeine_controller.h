#pragma once
// Keep-awake: one process-wide switch that holds a power assertion against idle
// display sleep while it is on.

#include <cstdint>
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
  // assertion beeps and changes nothing.
  void caffeinate();
  void decaffeinate();
  void toggle();

 private:
  void postChange();

  bool isCaffeinated_ = false;
  std::uint32_t assertionID_ = 0;
};

}  // namespace orlune::app
