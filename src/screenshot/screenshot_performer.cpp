/*
 * Turns each screenshot command into a run of the capture tool, either at once or after a
 * countdown kept in one shared slot; the timed window capture first asks for a window in a dialog.
 * The capture arguments end with a placeholder file in the user's private temporary folder, and a
 * missing folder, process service or launch answers with a beep. Platform services are reached
 * through callbacks that callers may replace.
 */
#include "screenshot/screenshot_performer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <utility>

#include "platform/feedback.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/processes.h"
#include "platform/services.h"
#include "platform/window_list.h"
#include "platform/workspace.h"
#include "screenshot/timed_capture_countdown.h"

namespace orlune::screenshot {
namespace {

// The one pending countdown, shared by startCountdown, cancelTimedCapture and the countdown's own
// completion, which empties it after the capture.
std::shared_ptr<TimedCaptureCountdown>& pendingCountdown() {
  static std::shared_ptr<TimedCaptureCountdown> countdown;
  return countdown;
}

void beep() {
  if (auto* beeper = platform::services().beeper) beeper->beep();
}

// A number that is exactly an integer in [low, high]; Booleans and fractions are not.
std::optional<std::int64_t> exactInteger(const platform::Value* v, std::int64_t low,
                                         std::int64_t high) {
  if (!v) return std::nullopt;
  std::int64_t n = 0;
  if (const auto* i = v->get<std::int64_t>()) {
    n = *i;
  } else if (const auto* d = v->get<double>()) {
    auto whole = platform::checkedIntegerFromDouble(*d);
    // A double counts only when it converts to an integer and back unchanged: 3.0 gives 3, while
    // 3.5 fails the comparison.
    if (!whole || static_cast<double>(*whole) != *d) return std::nullopt;
    n = *whole;
  } else {
    return std::nullopt;
  }
  if (n < low || n > high) return std::nullopt;
  return n;
}

const platform::Value* member(const platform::Dictionary& d, const char* key) {
  auto it = d.find(key);
  return it == d.end() ? nullptr : &it->second;
}

// Only a folder of this user that nobody else can enter: the capture tool writes there.
bool isOwnPrivateFolder(const std::filesystem::path& folder) {
  // lstat keeps a symbolic link from passing as the folder; the mode test rejects any group or
  // other permission bit, so 0700 passes and 0750 does not.
  struct stat st {};
  return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 077) == 0;
}

}  // namespace

void ScreenshotPerformer::perform(ScreenshotCommand command, SelectWindow selectWindow,
                                  RunCapture runCapture) {
  if (!selectWindow) selectWindow = [] { return chooseWindow(); };
  if (!runCapture) runCapture = [](const std::vector<std::string>& a) { run(a); };

  // Every command, timed or not, first stops a pending countdown, so an older capture never runs
  // after a newer action.
  cancelTimedCapture();

  using C = ScreenshotCommand::Case;
  switch (command.value()) {
    case C::area:
      runWithPlaceholder({"-i", "-u"}, runCapture);
      break;
    case C::window:
      runWithPlaceholder({"-i", "-W", "-u"}, runCapture);
      break;
    case C::fullScreen:
      runWithPlaceholder({"-u"}, runCapture);
      break;
    case C::timed:
      startCountdown({"-u"}, std::move(runCapture));
      break;
    case C::timedArea:
      startCountdown({"-i", "-u"}, std::move(runCapture));
      break;
    case C::timedWindow: {
      // The window is chosen before the countdown starts; a dialog closed without a choice ends
      // here with nothing scheduled, though any earlier countdown is already cancelled.
      auto window = selectWindow();
      if (!window) return;
      startCountdown({"-l", std::to_string(*window), "-u"}, std::move(runCapture));
      break;
    }
    case C::openScreenshotApp: {
      // A desktop without a screenshot application answers as when the tool cannot start.
      auto* workspace = platform::services().workspace;
      if (!workspace || !workspace->openURL(screenshotApplicationURL)) beep();
      break;
    }
  }
}

void ScreenshotPerformer::runWithPlaceholder(std::vector<std::string> arguments,
                                             const RunCapture& runCapture) {
  // Computed when the capture runs, so for timed actions the folder is checked when the countdown
  // ends, not when it starts.
  auto placeholder = placeholderFilePath();
  if (!placeholder) {
    // Never fall back to the shared temporary folder.
    beep();
    return;
  }
  arguments.push_back(std::move(*placeholder));
  runCapture(arguments);
}

void ScreenshotPerformer::startCountdown(std::vector<std::string> arguments,
                                         RunCapture runCapture) {
  auto countdown = std::make_shared<TimedCaptureCountdown>(
      countdownSeconds, [arguments = std::move(arguments), runCapture = std::move(runCapture)] {
        runWithPlaceholder(arguments, runCapture);
        // Emptying the slot drops the reference held here; the countdown stays alive until its
        // tick returns, because tick runs under the timer's lock of it.
        pendingCountdown() = nullptr;
      });
  pendingCountdown() = countdown;
  countdown->start();
}

const TimedCaptureCountdown* ScreenshotPerformer::timedCaptureCountdown() {
  return pendingCountdown().get();
}

void ScreenshotPerformer::cancelTimedCapture() {
  if (auto countdown = std::exchange(pendingCountdown(), nullptr)) countdown->cancel();
}

std::optional<std::string> ScreenshotPerformer::placeholderFilePath() {
  std::filesystem::path folder = platform::folders().temporaryFolder();
  // A true result from ensurePrivateFolder counts as failure, and the folder must then still pass
  // isOwnPrivateFolder, so an existing folder with another owner or open permissions is refused.
  if (folder.empty() || platform::paths::ensurePrivateFolder(folder) ||
      !isOwnPrivateFolder(folder))
    return std::nullopt;
  return (folder / placeholderFileName).string();
}

void ScreenshotPerformer::run(const std::vector<std::string>& arguments) {
  auto* processes = platform::services().processes;
  if (!processes) {
    beep();
    return;
  }
  // Not waited for: the process service collects it when it ends.
  auto process = processes->makeProcess({captureToolPath, arguments});
  if (!process->launch()) beep();
}

std::vector<ScreenshotPerformer::WindowChoice> ScreenshotPerformer::windowChoices(
    const std::vector<platform::Dictionary>& info) {
  std::vector<WindowChoice> choices;
  for (const auto& d : info) {
    auto number = exactInteger(member(d, platform::window_info::number), 0,
                               std::numeric_limits<WindowNumber>::max());
    auto layer = exactInteger(member(d, platform::window_info::layer),
                              std::numeric_limits<std::int64_t>::min(),
                              std::numeric_limits<std::int64_t>::max());
    const auto* ownerValue = member(d, platform::window_info::ownerName);
    const auto* owner = ownerValue ? ownerValue->get<std::string>() : nullptr;
    // A row needs a number within WindowNumber, a layer of exactly 0 (a missing layer compares
    // unequal and is dropped) and a string owner name.
    if (!number || layer != 0 || !owner) continue;
    std::string title = *owner;
    const auto* nameValue = member(d, platform::window_info::name);
    // A missing, non-string or empty name leaves the owner alone as the title; owner Editor with
    // name notes gives "Editor — notes".
    if (const auto* name = nameValue ? nameValue->get<std::string>() : nullptr; name && !name->empty())
      title += " \u2014 " + *name;
    choices.push_back({static_cast<WindowNumber>(*number), std::move(title)});
  }
  return choices;
}

std::optional<ScreenshotPerformer::WindowNumber> ScreenshotPerformer::chooseWindow(
    WindowInfo windowInfo, PreserveFocus preserveFocus, Activate activate,
    PresentAlert presentAlert) {
  if (!windowInfo) windowInfo = visibleWindows;
  if (!preserveFocus) preserveFocus = preserveFrontmostApplication;
  if (!activate) activate = [] {
    if (auto* workspace = platform::services().workspace) workspace->activateOwnApplication();
  };
  if (!presentAlert) presentAlert = [](platform::Alert& alert) -> long {
    auto* alerts = platform::services().alerts;
    return alerts ? alerts->runModal(alert) : 0;
  };

  // While the application used before is still frontmost.
  auto restore = preserveFocus();
  auto windows = windowChoices(windowInfo());

  platform::Alert alert;
  alert.messageText = windowDialogMessage;
  std::optional<WindowNumber> result;
  if (!windows.empty()) {
    alert.informativeText = windowDialogInformative;
    alert.buttons = {"Start Timer", "Cancel"};
    platform::PopUpButton popUp;
    popUp.frame = platform::Rect(0, 0, 360, 26);
    for (std::size_t i = 0; i < windows.size(); ++i)
      popUp.itemTitles.push_back(std::to_string(i + 1) + ". " + windows[i].title);
    popUp.selectedIndex = 0;
    alert.accessory = std::move(popUp);
    activate();
    long response = presentAlert(alert);
    // Read after the modal run, since the dialog changes selectedIndex in place; no accessory
    // reads as -1.
    long selected = alert.accessory ? alert.accessory->selectedIndex : -1;
    // A selection outside the list picks nothing rather than a stray window.
    if (response == platform::alertFirstButtonReturn && selected >= 0 &&
        static_cast<std::size_t>(selected) < windows.size())
      result = windows[static_cast<std::size_t>(selected)].number;
  } else {
    alert.informativeText = noWindowsInformative;
    alert.buttons = {"OK"};
    activate();
    presentAlert(alert);
  }
  // Runs on every path, chosen or cancelled, reactivating the application that was frontmost
  // before the dialog.
  if (restore) restore();
  return result;
}

std::vector<platform::Dictionary> ScreenshotPerformer::visibleWindows() {
  auto* list = platform::services().windowList;
  if (!list) return {};
  return list->onScreenWindows().value_or(std::vector<platform::Dictionary>{});
}

std::function<void()> ScreenshotPerformer::preserveFrontmostApplication() {
  auto* workspace = platform::services().workspace;
  // The frontmost application is taken now, before the dialog activates this program; with no
  // workspace the returned closure does nothing.
  auto app = workspace ? workspace->frontmostApplication() : nullptr;
  return [app] {
    if (app) app->activate(0);
  };
}

}  // namespace orlune::screenshot
