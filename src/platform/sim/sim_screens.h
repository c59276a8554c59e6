#pragma once
// Simulated displays and mouse. Starts with one 1440 × 900 display whose menu bar
// takes 25 points and whose Dock takes 50.

#include <vector>

#include "platform/screens.h"

namespace orlune::platform::sim {

class SimScreens final : public Screens {
 public:
  SimScreens();

  std::vector<Screen> screens() const override { return screens_; }
  std::optional<Screen> mainScreen() const override;
  Point mouseLocation() const override { return mouse_; }

  // Desktop actions.
  void setScreens(std::vector<Screen> screens) { screens_ = std::move(screens); }
  void addScreen(Screen screen) { screens_.push_back(screen); }
  void moveMouse(Point p) { mouse_ = p; }
  // The screen that mainScreen() answers; -1 lets the first screen answer.
  void setMainScreenIndex(int index) { mainIndex_ = index; }

  // A display of the given frame, with a menu bar of 25 points on the primary one.
  static Screen makeScreen(Rect frame, std::uint32_t displayNumber, double menuBar = 25,
                           double dock = 0);

 private:
  std::vector<Screen> screens_;
  Point mouse_;
  int mainIndex_ = -1;
};

}  // namespace orlune::platform::sim
