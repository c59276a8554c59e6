#pragma once
// System-wide hot keys: a key code with modifiers registered under an identifier
// fires wherever the keyboard focus is, and its presses reach the installed handlers
// on the main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace orlune::platform {

// Four ASCII characters packed big-endian, as the hot-key service names its owners.
constexpr std::uint32_t fourCharCode(std::string_view s) {
  std::uint32_t code = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    code = (code << 8) | (i < s.size() ? static_cast<unsigned char>(s[i]) : 0u);
  }
  return code;
}

struct HotKeyIdentifier {
  std::uint32_t signature = 0;
  std::uint32_t number = 0;
  friend bool operator==(const HotKeyIdentifier&, const HotKeyIdentifier&) = default;
};

// The hot-key service's own modifier mask.
namespace hotkey_modifier {
inline constexpr std::uint32_t command = 0x100;
inline constexpr std::uint32_t shift = 0x200;
inline constexpr std::uint32_t option = 0x800;
inline constexpr std::uint32_t control = 0x1000;
}  // namespace hotkey_modifier

// The service's mask for device-independent modifier flags (or event flags, which
// use the same bits): Command, Option, Control and Shift; every other bit is dropped.
constexpr std::uint32_t hotKeyModifiers(std::uint64_t flags) {
  std::uint32_t m = 0;
  if (flags & 0x100000) m |= hotkey_modifier::command;
  if (flags & 0x80000) m |= hotkey_modifier::option;
  if (flags & 0x40000) m |= hotkey_modifier::control;
  if (flags & 0x20000) m |= hotkey_modifier::shift;
  return m;
}

// Posted on the main thread when a chord that another program held may have become
// this program's, or the other way round: whatever says who holds a chord looks again.
inline constexpr const char* heldChordsDidChangeNotification = "orlune.heldChordsDidChange";

using HotKeyHandlerRef = std::uint64_t;
using HotKeyRef = std::uint64_t;

class HotKeys {
 public:
  // Runs on the main thread for each press of a registered hot key; answers true
  // when it handled the press, false to let the next handler have it.
  using Handler = std::function<bool(HotKeyIdentifier)>;

  virtual ~HotKeys() = default;
  // Absent when the handler could not be installed.
  virtual std::optional<HotKeyHandlerRef> installHandler(Handler handler) = 0;
  virtual void removeHandler(HotKeyHandlerRef handler) = 0;
  // Absent when the system refused, for example because the key and modifiers are
  // already registered. Where another program may hold a chord for a while (an X
  // server), such a chord is registered all the same and fires once it is free.
  virtual std::optional<HotKeyRef> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                  HotKeyIdentifier id) = 0;
  virtual void unregisterHotKey(HotKeyRef hotKey) = 0;
  // Whether another program holds the key and modifiers, so that here they do nothing
  // until it lets go. Where the service refuses such a chord, or no program can hold
  // one, never.
  virtual bool isHeldElsewhere(std::uint32_t keyCode, std::uint32_t modifiers) {
    (void)keyCode;
    (void)modifiers;
    return false;
  }
};

}  // namespace orlune::platform
