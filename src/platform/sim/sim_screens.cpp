/*
 * Keeps the simulated displays and the mouse position; mainScreen falls back to the first display
 * whenever the chosen index is -1 or no longer inside the list.
 */
#include "platform/sim/sim_screens.h"

namespace orlune::platform::sim {

SimScreens::SimScreens() {
  screens_.push_back(makeScreen(Rect{0, 0, 1440, 900}, 1, 25, 50));
  mouse_ = Point{720, 450};
}

std::optional<Screen> SimScreens::mainScreen() const {
  if (screens_.empty()) return std::nullopt;
  if (mainIndex_ >= 0 && static_cast<std::size_t>(mainIndex_) < screens_.size())
    return screens_[static_cast<std::size_t>(mainIndex_)];
  return screens_.front();
}

Screen SimScreens::makeScreen(Rect frame, std::uint32_t displayNumber, double menuBar,
                              double dock) {
  // The Dock is cut from the bottom by raising minY and the menu bar from the top: 1440 × 900 with
  // 25 and 50 leaves (0, 50) size 1440 × 825.
  Rect visible{frame.minX(), frame.minY() + dock, frame.width(), frame.height() - menuBar - dock};
  return Screen{frame, visible, displayNumber};
}

}  // namespace orlune::platform::sim
