/*
 * Runs a simulated modal alert. It records the alert and reports it and its pop-up items through
 * onEffect. It then takes the next prepared answer, or falls back to the last button, and maps the
 * pressed title to a response counted from alertFirstButtonReturn.
 */
#include "platform/sim/sim_alerts.h"

#include <algorithm>

namespace orlune::platform::sim {
namespace {

std::string quote(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

long SimAlerts::runModal(Alert& alert) {
  shown.push_back(alert);
  std::string buttons;
  for (const auto& b : alert.buttons) buttons += (buttons.empty() ? "" : ", ") + quote(b);
  effect("alert " + quote(alert.messageText) + ": " + quote(alert.informativeText) +
         " buttons " + buttons);
  if (alert.accessory) {
    const auto& items = alert.accessory->itemTitles;
    for (std::size_t i = 0; i < items.size(); ++i) effect("  pop-up item " + quote(items[i]));
  }

  std::string pressed;
  if (answers.empty()) {
    // With no answer and no buttons, nothing is pressed and 0 is returned without a closing line.
    if (alert.buttons.empty()) return 0;
    pressed = alert.buttons.back();
    effect("alert closed with " + quote(pressed) + " (no answer was prepared)");
  } else {
    SimAlertAnswer answer = std::move(answers.front());
    answers.pop_front();
    pressed = answer.button;
    if (alert.accessory && answer.popUpSelection) {
      alert.accessory->selectedIndex = *answer.popUpSelection;
      // Reported 1-based, so a selection of 0 reads "pop-up item 1 chosen"; the copy in shown
      // keeps the earlier index.
      effect("pop-up item " + std::to_string(*answer.popUpSelection + 1) + " chosen");
    }
    effect("alert answered with " + quote(pressed));
  }
  // The first button with that title counts; for buttons OK and Cancel, pressing Cancel returns
  // alertFirstButtonReturn + 1.
  auto it = std::find(alert.buttons.begin(), alert.buttons.end(), pressed);
  if (it == alert.buttons.end()) {
    effect("the alert has no button " + quote(pressed));
    return 0;
  }
  return alertFirstButtonReturn + (it - alert.buttons.begin());
}

}  // namespace orlune::platform::sim
