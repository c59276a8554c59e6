#pragma once
// Simulated modal alerts: each one shown is recorded and answered at once by the next
// prepared answer (a scenario line or a test), since nobody can press a button while
// the alert holds the main thread.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/alerts.h"

namespace orlune::platform::sim {

struct SimAlertAnswer {
  std::string button;                 // the title of the button pressed
  std::optional<long> popUpSelection;  // the pop-up item chosen (0-based); absent: left as is
};

class SimAlerts final : public Alerts {
 public:
  long runModal(Alert& alert) override;

  // Answers for the coming alerts, in order. Without one, an alert is closed with its
  // last button (the one that cancels); a button title it does not have presses none
  // (response 0).
  std::deque<SimAlertAnswer> answers;
  // Every alert shown, as it was shown.
  std::vector<Alert> shown;
  std::function<void(const std::string&)> onEffect;

 private:
  void effect(const std::string& line) {
    if (onEffect) onEffect(line);
  }
};

}  // namespace orlune::platform::sim
