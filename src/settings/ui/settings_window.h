#pragma once
// The Settings window: made on first use and kept, centred when it opens, its title
// kept at "Settings" whatever tab is shown.

#include <memory>
#include <string>

namespace orlune::platform {
class Window;
}

namespace orlune::settings::ui {

class SettingsView;

class SettingsWindow {
 public:
  SettingsWindow();
  ~SettingsWindow();
  SettingsWindow(const SettingsWindow&) = delete;
  SettingsWindow& operator=(const SettingsWindow&) = delete;

  // Brings the window forward, making it first when needed.
  void open();
  bool isVisible() const;
  platform::Window* window() const { return window_.get(); }
  // Null until the window is first opened.
  SettingsView* view() const { return view_.get(); }
  // A PNG of the window's content at twice its size in points.
  bool writePicture(const std::string& path) const;

 private:
  void pinTitle();

  std::shared_ptr<platform::Window> window_;
  std::unique_ptr<SettingsView> view_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orlune::settings::ui
