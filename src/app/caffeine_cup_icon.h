#pragma once
// The cup that stands for keep-awake: a template image drawn once per side length.

#include "platform/image.h"

namespace orlune::app::CaffeineCupIcon {

// side in points: 18 in the status item, 16 in its menu, 22 in the launcher.
platform::Image image(double side);

}  // namespace orlune::app::CaffeineCupIcon
