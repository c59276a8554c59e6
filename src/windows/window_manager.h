#pragma once
// Applies a window command to another application's focused window and remembers
// the frame the last command replaced, so that restore can put it back. Every
// failure beeps and changes nothing. Main thread only.

#include <functional>
#include <optional>

#include "platform/accessibility.h"
#include "platform/workspace.h"
#include "windows/window_command.h"
#include "windows/window_geometry.h"

namespace orlune::windows {

// Where the window mover learns about the displays; each is read afresh at every use.
struct Displays {
  std::function<ScreenList()> screens;                // in the platform's order
  std::function<std::optional<Screen>()> mainScreen;  // may be left empty: no main screen
};

class WindowManager {
 public:
  struct RememberedFrame {
    Rect rect;
    platform::ProcessID pid = 0;
  };

  explicit WindowManager(Displays displays);

  // Runs the command on the application's focused window; beeps when it cannot.
  void perform(WindowCommand command, const platform::RunningApplicationPtr& app);
  void perform(WindowCommand command, std::optional<platform::ProcessID> pid);

  // The frame the most recent command other than restore found, and its process.
  const std::optional<RememberedFrame>& lastFrame() const { return lastFrame_; }

 private:
  platform::AccessibilityElementPtr focusedWindow(platform::ProcessID pid) const;
  std::optional<Rect> frame(const platform::AccessibilityElement& window) const;
  void setFrame(const Rect& frame, platform::AccessibilityElement& window) const;
  std::optional<Screen> screenFor(const Rect& frame) const;
  ScreenList screens() const;

  Displays displays_;
  std::optional<RememberedFrame> lastFrame_;
};

}  // namespace orlune::windows
