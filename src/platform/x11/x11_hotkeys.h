#pragma once
// System-wide hot keys on an X server: each chord is grabbed on the root window, with
// the Caps Lock and Num Lock variants so that those locks do not hide it. The server
// refuses a chord that another client holds. Presses reach the handlers on the main
// thread through the connection's event filter.

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/hotkeys.h"
#include "platform/subscription.h"
#include "platform/x11/x11_connection.h"

namespace orlune::platform {
class Dispatch;
}

namespace orlune::platform::x11 {

class X11HotKeys final : public HotKeys {
 public:
  X11HotKeys(X11Connection& connection, Dispatch& dispatch);
  ~X11HotKeys() override;

  std::optional<HotKeyHandlerRef> installHandler(Handler handler) override;
  void removeHandler(HotKeyHandlerRef handler) override;
  // Refuses a chord without Command, Option, Control or Shift (it would take a key
  // away from typing everywhere), a key this keyboard lacks, and a chord that this
  // program or another client already holds.
  std::optional<HotKeyRef> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                          HotKeyIdentifier id) override;
  void unregisterHotKey(HotKeyRef hotKey) override;

 private:
  struct Grab {
    xcb_keycode_t key = 0;
    std::uint16_t modifiers = 0;
    HotKeyIdentifier id;
  };
  std::vector<std::uint16_t> lockVariants();
  void ungrab(const Grab& grab);
  bool takeKey(const xcb_key_press_event_t& event, bool press);

  X11Connection& connection_;
  Dispatch& dispatch_;
  std::uint64_t nextRef_ = 1;
  std::vector<std::pair<HotKeyHandlerRef, std::shared_ptr<Handler>>> handlers_;
  std::map<HotKeyRef, Grab> grabs_;
  // The lock variants of every chord; worked out again when the keyboard changes.
  std::optional<std::vector<std::uint16_t>> lockVariants_;
  Subscription keys_, mapping_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orlune::platform::x11
