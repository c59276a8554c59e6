#pragma once
// Puts the switcher on screen: one borderless, non-activating floating panel hosting
// the grid view, shown on the screen under the mouse while the engine has a selection,
// re-measured and re-centred on every assignment of the selection.

#include <memory>
#include <optional>
#include <string>

#include "platform/geometry.h"
#include "platform/screens.h"
#include "platform/subscription.h"
#include "platform/windows.h"
#include "switcher/switcher_engine.h"

namespace orlune::switcher::ui {

class SwitcherView;

class SwitcherPanelController {
 public:
  static constexpr const char* panelName = "switcher";

  // The engine must outlive the controller.
  explicit SwitcherPanelController(SwitcherEngine& engine);
  ~SwitcherPanelController();
  SwitcherPanelController(const SwitcherPanelController&) = delete;
  SwitcherPanelController& operator=(const SwitcherPanelController&) = delete;

  platform::Window* panel() const { return panel_.get(); }
  SwitcherView* view() const { return view_.get(); }
  std::optional<double> hostedMaxPanelWidth() const { return hostedMaxPanelWidth_; }
  std::optional<platform::Rect> lastFrame() const { return lastFrame_; }

  // Writes a PNG of the panel as shown now (on a desktop backdrop, at twice its size);
  // false when no panel is visible or the file could not be written.
  bool writePicture(const std::string& path, double scale = 2) const;

 private:
  void hide();
  void showOrUpdate();
  std::optional<platform::Screen> screenWithMouse() const;
  void makePanel(double maxPanelWidth);
  void hostView(double maxPanelWidth);

  SwitcherEngine& engine_;
  std::shared_ptr<platform::Window> panel_;
  std::unique_ptr<SwitcherView> view_;  // after panel_: goes first
  std::optional<double> hostedMaxPanelWidth_;
  std::optional<platform::Rect> lastFrame_;
  platform::Subscription cancellable_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orlune::switcher::ui
