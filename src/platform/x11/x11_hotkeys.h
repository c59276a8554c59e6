#pragma once
// System-wide hot keys on an X server: each chord is grabbed on the root window, with
// the Caps Lock and Num Lock variants so that those locks do not hide it. A chord that
// another client holds is kept as wanted and taken once that client lets go; until
// then it does nothing here. Presses reach the handlers on the main thread through the
// connection's event filter. A new keyboard mapping moves every grab to where its key
// now is.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/events.h"
#include "platform/hotkeys.h"
#include "platform/subscription.h"
#include "platform/x11/x11_chord_retry.h"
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
  // program already holds. A chord another client holds is registered all the same
  // and said through onHeldElsewhere: it fires once that client has let go.
  std::optional<HotKeyRef> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                          HotKeyIdentifier id) override;
  void unregisterHotKey(HotKeyRef hotKey) override;
  bool isHeldElsewhere(std::uint32_t keyCode, std::uint32_t modifiers) override;

  // A registered chord that another client holds: its key code and modifiers as event
  // flags. Called at each registration that finds it so.
  std::function<void(std::int64_t keyCode, EventFlags flags)> onHeldElsewhere;

 private:
  struct Grab {
    std::uint32_t keyCode = 0;  // the program's
    std::uint16_t modifiers = 0;
    HotKeyIdentifier id;
    xcb_keycode_t key = 0;  // where it is on the keyboard now
    bool grabbed = false;   // false: another client holds it
  };
  std::vector<std::uint16_t> lockVariants();
  // Grabs every lock variant, or none when one is refused; the error of the refusal.
  std::uint8_t grab(xcb_keycode_t key, std::uint16_t modifiers);
  void ungrab(const Grab& grab);
  void retryHeld();
  void keyboardMappingChanged();
  bool takeKey(const xcb_key_press_event_t& event, bool press);

  X11Connection& connection_;
  Dispatch& dispatch_;
  std::uint64_t nextRef_ = 1;
  std::vector<std::pair<HotKeyHandlerRef, std::shared_ptr<Handler>>> handlers_;
  std::map<HotKeyRef, Grab> grabs_;
  // The lock variants of every chord; worked out again when the keyboard changes.
  std::optional<std::vector<std::uint16_t>> lockVariants_;
  bool remapQueued_ = false;
  Subscription keys_, mapping_;
  ChordRetry retry_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orlune::platform::x11
