#pragma once
// A modal alert: a message, an informative text, buttons and an optional pop-up menu,
// run until the person presses a button.

#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace orlune::platform {

// The responses of the buttons, in the order they were added.
inline constexpr long alertFirstButtonReturn = 1000;
inline constexpr long alertSecondButtonReturn = 1001;

struct PopUpButton {
  Rect frame;
  std::vector<std::string> itemTitles;
  long selectedIndex = -1;  // -1: no item selected
};

struct Alert {
  std::string messageText;
  std::string informativeText;
  std::vector<std::string> buttons;  // the first is the default button
  std::optional<PopUpButton> accessory;
};

class Alerts {
 public:
  virtual ~Alerts() = default;
  // Shows the alert and returns when a button was pressed: its response. The pop-up's
  // selection is left as the person set it.
  virtual long runModal(Alert& alert) = 0;
};

}  // namespace orlune::platform
