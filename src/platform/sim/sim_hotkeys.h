#pragma once
// A simulated system hot-key service. Like the real one it refuses a second
// registration of the same key and modifiers. The event pipeline offers it each key
// press that the taps let through: a registered hot key takes the press out of the
// pipeline and its handlers run on the main queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/hotkeys.h"

namespace orlune::platform::sim {

class SimDispatch;

class SimHotKeys final : public HotKeys {
 public:
  struct Registration {
    HotKeyRef ref = 0;
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;
    HotKeyIdentifier id;
  };

  explicit SimHotKeys(SimDispatch& dispatch) : dispatch_(dispatch) {}

  std::optional<HotKeyHandlerRef> installHandler(Handler handler) override;
  void removeHandler(HotKeyHandlerRef handler) override;
  std::optional<HotKeyRef> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                          HotKeyIdentifier id) override;
  void unregisterHotKey(HotKeyRef hotKey) override;
  bool isHeldElsewhere(std::uint32_t keyCode, std::uint32_t modifiers) override;
  // Another program takes or lets go of a chord; whoever says so is told.
  void setHeldElsewhere(std::uint32_t keyCode, std::uint32_t modifiers, bool held);

  // For a key-down the taps passed on (any thread): true when a registered hot key
  // takes it; its press is then delivered on the main queue.
  bool takeKeyPress(std::int64_t keyCode, std::uint64_t cgFlags);
  // Runs the handlers for a press now, most recently installed first, until one
  // handles it; false when none did.
  bool deliver(HotKeyIdentifier id);

  std::vector<Registration> registrations() const;
  std::optional<Registration> registration(HotKeyIdentifier id) const;
  std::size_t handlerCount() const;
  // Register and unregister requests made so far.
  int systemCalls() const;

  // Makes every later handler installation fail.
  bool failHandlerInstallation = false;
  // Each delivered press and whether a handler took it, for scenarios.
  std::function<void(const std::string&)> onEffect;

 private:
  SimDispatch& dispatch_;
  mutable std::mutex mutex_;
  std::uint64_t nextRef_ = 1;
  int systemCalls_ = 0;
  std::vector<std::pair<HotKeyHandlerRef, std::shared_ptr<Handler>>> handlers_;
  std::vector<Registration> registrations_;
  std::set<std::pair<std::uint32_t, std::uint32_t>> heldElsewhere_;
};

}  // namespace orlune::platform::sim
