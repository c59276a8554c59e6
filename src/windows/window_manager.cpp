/*
 * Runs a window command against another process's window through the accessibility service. The
 * flow is: check trust, find the process's window, read its frame in global coordinates, choose
 * the display it mostly covers, ask targetRect for the new frame, then write it back. Restore
 * skips the target step and writes the remembered frame. That frame is shared state, set before
 * every other successful write, and is tied to the process it came from. Every bail-out beeps.
 */
#include "windows/window_manager.h"

#include "platform/feedback.h"
#include "platform/services.h"
#include "windows/window_target.h"

namespace orlune::windows {
namespace {

// Without an installed beeper, a failure is silent.
void beep() {
  if (auto* beeper = platform::services().beeper) beeper->beep();
}

}  // namespace

WindowManager::WindowManager(Displays displays) : displays_(std::move(displays)) {}

ScreenList WindowManager::screens() const {
  // An empty screens function behaves as a desktop without displays.
  return displays_.screens ? displays_.screens() : ScreenList{};
}

void WindowManager::perform(WindowCommand command, const platform::RunningApplicationPtr& app) {
  perform(command, app ? std::optional(app->processIdentifier()) : std::nullopt);
}

void WindowManager::perform(WindowCommand command, std::optional<platform::ProcessID> pid) {
  auto* ax = platform::services().accessibility;
  // A missing or untrusted accessibility service stops the command before any window is looked up.
  if (!ax || !ax->isProcessTrusted()) return beep();
  // No front application is known where no window manager runs, which the desktop
  // can say.
  auto window = pid ? focusedWindow(*pid) : nullptr;
  if (!window) {
    ax->foundNoWindow();
    return beep();
  }
  auto current = frame(*window);
  if (!current) return beep();

  if (command == WindowCommand::Case::restore) {
    // Restore only puts back a frame taken from the same process. A frame remembered from another
    // application is refused with a beep.
    if (!lastFrame_ || lastFrame_->pid != *pid) return beep();
    // The remembered frame stays, so a second restore writes the same frame again.
    setFrame(lastFrame_->rect, *window);
    return;
  }

  auto screen = screenFor(*current);
  if (!screen) return beep();
  // The source frame and display are copied into the closure. The display list itself is read
  // afresh when the closure runs.
  Relocate relocate = [this, from = *current, screen = *screen](int step) {
    return relocated(from, screen, step, screens());
  };
  auto target = targetRect(command, *current, screen->visibleFrame, relocate);
  if (!target) return beep();
  // Remembered before the write, whether or not the frame changes.
  lastFrame_ = RememberedFrame{*current, *pid};
  setFrame(*target, *window);
}

std::optional<Screen> WindowManager::screenFor(const Rect& frame) const {
  // The fallback order is: the display with the most overlap, then the main screen if one is
  // provided, then the first listed display.
  if (auto s = screenMostlyContaining(frame, screens())) return s;
  if (displays_.mainScreen) {
    if (auto s = displays_.mainScreen()) return s;
  }
  ScreenList list = screens();
  if (!list.empty()) return list.front();
  return std::nullopt;
}

// Only called after perform has checked that the accessibility service exists. The fallbacks are
// the main window, then the first listed element with the window role, then the first listed
// element of any role.
platform::AccessibilityElementPtr WindowManager::focusedWindow(platform::ProcessID pid) const {
  auto* ax = platform::services().accessibility;
  if (auto w = ax->focusedWindow(pid)) return w;
  if (auto w = ax->mainWindow(pid)) return w;
  auto listed = ax->windows(pid);
  for (const auto& w : listed) {
    if (w && w->role() == platform::windowRole) return w;
  }
  return listed.empty() ? nullptr : listed.front();
}

std::optional<Rect> WindowManager::frame(const platform::AccessibilityElement& window) const {
  auto read = window.frame();
  if (!read) return std::nullopt;
  // The primary top edge is recomputed from the current displays at each read, so a display change
  // between read and write is taken into account.
  return cocoaRect(read->topLeft, read->size, primaryMaxY(screens()));
}

void WindowManager::setFrame(const Rect& frame, platform::AccessibilityElement& window) const {
  window.setFrame(axOrigin(frame, primaryMaxY(screens())), frame.size);
}

}  // namespace orlune::windows
