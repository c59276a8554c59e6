#pragma once
// Simulated windows of other applications, keyed by the simulated workspace's
// process ids. Frames are kept in global coordinates (y up) so a scenario can see
// where a window went; the accessibility view flips them through the primary
// display's top edge, as the real service does.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/accessibility.h"

namespace orlune::platform::sim {

class SimAccessibility;

class SimWindow final : public AccessibilityElement {
 public:
  SimWindow(const SimAccessibility& owner, ProcessID pid, std::string title, Rect frame,
            std::optional<std::string> role);

  std::optional<std::string> role() const override { return roleValue; }
  std::optional<Point> position() const override;
  std::optional<Size> size() const override;
  void setPosition(Point topLeft) override;
  void setSize(Size size) override;

  ProcessID pid() const { return pid_; }
  const std::string& title() const { return title_; }

  Rect frame;                            // global coordinates, origin bottom-left
  std::optional<std::string> roleValue;  // absent: the role cannot be read
  bool geometryReadable = true;          // false: position and size cannot be read
  bool acceptsWrites = true;             // false: the application ignores moves
  std::vector<std::string> writes;       // "size" and "position", in the order asked

 private:
  double primaryMaxY() const;
  void reportFrame() const;
  const SimAccessibility* owner_;
  ProcessID pid_;
  std::string title_;
};

using SimWindowPtr = std::shared_ptr<SimWindow>;

class SimAccessibility final : public Accessibility {
 public:
  bool isProcessTrusted() const override { return trusted; }
  bool promptForTrust() override;
  AccessibilityElementPtr focusedWindow(ProcessID pid) const override;
  AccessibilityElementPtr mainWindow(ProcessID pid) const override;
  std::vector<AccessibilityElementPtr> windows(ProcessID pid) const override;

  // Opens a window for the application, listed last; with focus it also becomes the
  // application's focused and main window.
  SimWindowPtr addWindow(ProcessID pid, std::string title, Rect frame, bool focus = true,
                         std::optional<std::string> role = std::string(windowRole));
  void setFocusedWindow(ProcessID pid, SimWindowPtr window);  // null: none
  void setMainWindow(ProcessID pid, SimWindowPtr window);     // null: none
  std::vector<SimWindowPtr> windowsOf(ProcessID pid) const;
  SimWindowPtr window(ProcessID pid, std::string_view title) const;

  bool trusted = true;
  int promptCount = 0;
  // The top edge of the primary display in global coordinates, for the flip.
  std::function<double()> primaryMaxY = [] { return 0.0; };
  // Hears the prompt and every frame a window took, for a scenario's record.
  std::function<void(const std::string&)> onEffect;

 private:
  struct App {
    std::vector<SimWindowPtr> windows;
    SimWindowPtr focused;
    SimWindowPtr main;
  };
  const App* app(ProcessID pid) const;
  std::map<ProcessID, App> apps_;
};

}  // namespace orlune::platform::sim
