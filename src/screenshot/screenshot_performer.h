#pragma once
// Carries out the screenshot actions: the capture tool started with each action's
// arguments, at once or after the countdown, and for a timed window capture the
// dialog that picks the window first. At most one countdown is pending; any new action
// replaces it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/alerts.h"
#include "platform/value.h"
#include "screenshot/screenshot_command.h"

namespace orlune::screenshot {

class TimedCaptureCountdown;

class ScreenshotPerformer {
 public:
  using WindowNumber = std::uint32_t;
  // Each callback left empty takes its default: the platform's.
  using SelectWindow = std::function<std::optional<WindowNumber>()>;
  using RunCapture = std::function<void(const std::vector<std::string>& arguments)>;
  using WindowInfo = std::function<std::vector<platform::Dictionary>()>;
  using PreserveFocus = std::function<std::function<void()>()>;
  using Activate = std::function<void()>;
  using PresentAlert = std::function<long(platform::Alert&)>;

  static constexpr const char* captureToolPath = "/usr/sbin/screencapture";
  static constexpr const char* screenshotApplicationURL =
      "file:///System/Applications/Utilities/Screenshot.app";
  static constexpr const char* placeholderFileName = "orlune-screenshot-placeholder.png";
  static constexpr int countdownSeconds = 5;

  static constexpr const char* windowDialogMessage = "Timed Capture Window";
  static constexpr const char* windowDialogInformative =
      "Choose a window. The screenshot will be taken five seconds after you start the timer.";
  static constexpr const char* noWindowsInformative = "No windows are available to capture.";

  ScreenshotPerformer() = delete;

  static void perform(ScreenshotCommand command, SelectWindow selectWindow = {},
                      RunCapture runCapture = {});
  // The window for a timed window capture, picked in a dialog; none when cancelled or
  // when no window qualifies. The earlier frontmost application gets the focus back.
  static std::optional<WindowNumber> chooseWindow(WindowInfo windowInfo = {},
                                                  PreserveFocus preserveFocus = {},
                                                  Activate activate = {},
                                                  PresentAlert presentAlert = {});

  // The dialog's rows: ordinary windows with an owner, in the list's order.
  struct WindowChoice {
    WindowNumber number;
    std::string title;  // "Owner — Name", or the owner alone
    friend bool operator==(const WindowChoice&, const WindowChoice&) = default;
  };
  static std::vector<WindowChoice> windowChoices(const std::vector<platform::Dictionary>& info);

  // The last argument of every capture, in this user's private temporary folder (made
  // 0700 when missing). Absent when that folder cannot be had.
  static std::optional<std::string> placeholderFilePath();

  // The pending countdown, or null.
  static const TimedCaptureCountdown* timedCaptureCountdown();
  // Stops a pending countdown; its capture never runs.
  static void cancelTimedCapture();

 private:
  static void run(const std::vector<std::string>& arguments);
  static void runWithPlaceholder(std::vector<std::string> arguments, const RunCapture& runCapture);
  static void startCountdown(std::vector<std::string> arguments, RunCapture runCapture);
  static std::vector<platform::Dictionary> visibleWindows();
  static std::function<void()> preserveFrontmostApplication();
};

}  // namespace orlune::screenshot
