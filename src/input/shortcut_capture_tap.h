#pragma once
// The second event tap, on a thread of its own with its own run loop: it catches
// Command-Tab, the Command release that ends a switch and the launcher shortcut even
// while the main thread is busy, and hands what it decided to the main queue.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "input/launcher_hotkey.h"
#include "platform/dispatch.h"
#include "platform/events.h"

namespace orlune::platform {
class EventTaps;
class RunLoop;
class Threads;
}  // namespace orlune::platform

namespace orlune::input {

class ShortcutCaptureTap : public std::enable_shared_from_this<ShortcutCaptureTap> {
 public:
  struct Action {
    enum class Kind { step, release, launcher };
    Kind kind = Kind::release;
    bool forward = false;  // steps only

    static Action step(bool forward) { return {Kind::step, forward}; }
    static Action release() { return {Kind::release, false}; }
    static Action launcher() { return {Kind::launcher, false}; }
    friend bool operator==(const Action&, const Action&) = default;
  };

  struct Configuration {
    bool switcherEnabled = true;
    LauncherHotKey launcher;
  };

  // The decisions, made on the capture thread only.
  struct State {
    // A switch was started here and Command has not been released since.
    bool switching = false;

    std::optional<Action> action(platform::EventType type, std::int64_t keyCode,
                                 platform::EventFlags flags, bool switcherEnabled,
                                 const LauncherHotKey& launcher);
    std::optional<Action> release();
  };

  using ConfigurationProvider = std::function<Configuration()>;
  using FlagsProvider = std::function<platform::EventFlags()>;
  using Perform = std::function<void(Action)>;

  static constexpr double releaseRecoveryInterval = 0.1;
  // How long start() waits for the thread; a thread that comes up later stops itself.
  static constexpr double startTimeout = 1.0;

  // The settings read live from the user-defaults store at every call.
  static Configuration currentConfiguration();
  // The modifiers physically held, from the installed platform's hardware state.
  static FlagsProvider hidFlags();

  // Must be owned by a shared pointer: the thread and the queued actions refer to it.
  ShortcutCaptureTap(ConfigurationProvider configuration, FlagsProvider physicalFlags,
                     Perform perform);
  ShortcutCaptureTap(const ShortcutCaptureTap&) = delete;
  ShortcutCaptureTap& operator=(const ShortcutCaptureTap&) = delete;

  // On the main thread; waits until the thread has started its tap or given up, at
  // most startTimeout seconds (after which this tap counts as stopped).
  bool start();
  // On the main thread; hands the shutdown to the capture thread without waiting.
  void stop();

  static platform::TapVerdict tapCallback(platform::EventType type, platform::Event& event,
                                          void* context);

 private:
  // The meeting of start() and the thread: whoever comes second sees the other's word.
  struct StartHandshake {
    platform::Semaphore signal{0};
    std::mutex mutex;
    bool published = false;  // the thread's run loop is in runLoop_
    bool abandoned = false;  // start() stopped waiting
  };
  void run(StartHandshake& handshake);
  platform::TapVerdict handle(platform::EventType type, platform::Event& event);
  void enqueue(Action action);
  void updateReleaseRecovery();
  void releaseRecoveryTick();
  void stopReleaseRecovery();

  // Capture thread only, while it runs.
  State state_;
  std::shared_ptr<platform::EventTap> tap_;
  std::shared_ptr<platform::Timer> releaseRecoveryTimer_;
  // Main thread only (published once by the capture thread before it signals).
  std::shared_ptr<platform::RunLoop> runLoop_;
  std::atomic<bool> stopped_{false};

  ConfigurationProvider configuration_;
  FlagsProvider physicalFlags_;
  Perform perform_;
  platform::EventTaps* taps_;
  platform::Threads* threads_;
  platform::Dispatch* dispatch_;
};

}  // namespace orlune::input
