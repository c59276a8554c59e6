#pragma once
// The main global event tap, on the main run loop: drives the application switcher,
// takes the launcher and window-command shortcuts when no system hot key does, and
// offers every other key-down to the snippet expander.

#include <cstdint>
#include <functional>
#include <memory>

#include "input/shortcut_capture_tap.h"
#include "platform/events.h"
#include "windows/window_command.h"

namespace orlune::switcher {
class SwitcherEngine;
}
namespace orlune::platform {
class RunLoop;
}

namespace orlune::input {

class HotKeyTap : public std::enable_shared_from_this<HotKeyTap> {
 public:
  static constexpr double continuousScrollStep = 40;
  // A scroll larger than this many steps is cut down to it.
  static constexpr std::int64_t maxScrollSteps = 1000;
  static constexpr platform::EventMask eventMask = 0x240140A;

  // Must be owned by a shared pointer: dispatched actions keep it alive until they run.
  explicit HotKeyTap(switcher::SwitcherEngine& engine);
  ~HotKeyTap();
  HotKeyTap(const HotKeyTap&) = delete;
  HotKeyTap& operator=(const HotKeyTap&) = delete;

  bool start();
  void stop();
  bool isRunning() const { return tap_ != nullptr; }
  bool isCaptureTapRunning() const { return shortcutTap_ != nullptr; }

  std::function<void()> onPermissionDenied;
  std::function<void()> onLauncherHotKey;
  std::function<bool()> shouldHandleLauncherHotKey;
  std::function<void(windows::WindowCommand)> onWindowCommand;
  std::function<bool(windows::WindowCommand)> shouldHandleWindowCommand;
  std::function<void()> onMouseDown;
  std::function<bool(const platform::Event&, std::int64_t keyCode)> onTypedKeyDown;
  std::function<void()> onGlobalCommandFired;

  static platform::TapVerdict tapCallback(platform::EventType type, platform::Event& event,
                                          void* context);

 private:
  platform::TapVerdict handle(platform::EventType type, platform::Event& event);
  platform::TapVerdict keyDown(platform::Event& event);
  platform::TapVerdict switcherKey(std::int64_t keyCode, bool autorepeat, bool commandHeld,
                                   bool shiftHeld);
  platform::TapVerdict flagsChanged(const platform::Event& event);
  platform::TapVerdict scroll(const platform::Event& event);
  void performCaptured(ShortcutCaptureTap::Action action);
  void globalCommandFired();
  // Runs on a later turn of the main queue, holding this tap until then.
  void later(std::function<void(HotKeyTap&)> action);

  switcher::SwitcherEngine& engine_;
  std::shared_ptr<ShortcutCaptureTap> shortcutTap_;
  std::shared_ptr<platform::EventTap> tap_;
  std::shared_ptr<platform::RunLoop> runLoopSource_;
  bool commandKeyDown_ = false;
  double scrollAccumulator_ = 0;
};

}  // namespace orlune::input
