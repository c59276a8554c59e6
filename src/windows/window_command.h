#pragma once
// The window layout commands: their fixed table, their stored shortcuts and the set of
// commands hidden from the launcher.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "input/launcher_hotkey.h"

namespace orlune::windows {

class WindowCommand {
 public:
  enum class Case : std::uint8_t {
    leftHalf,
    rightHalf,
    topHalf,
    bottomHalf,
    topLeftQuarter,
    topRightQuarter,
    bottomLeftQuarter,
    bottomRightQuarter,
    firstThird,
    centerThird,
    lastThird,
    firstTwoThirds,
    lastTwoThirds,
    topThird,
    bottomThird,
    maximize,
    almostMaximize,
    center,
    reasonableSize,
    makeLarger,
    makeSmaller,
    previousDisplay,
    nextDisplay,
    restore,
  };
  static constexpr std::size_t count = 24;

  constexpr WindowCommand(Case c) : case_(c) {}  // NOLINT(google-explicit-constructor)

  // In table order: launcher candidates, settings rows, hot-key identifiers, matching.
  static const std::array<WindowCommand, count>& allCases();
  // The command whose name is exactly raw.
  static std::optional<WindowCommand> fromRawValue(std::string_view raw);

  constexpr Case value() const { return case_; }
  std::string_view rawValue() const;
  std::string_view title() const;
  std::string_view symbol() const;  // a system symbol image name
  std::uint32_t hotKeyID() const { return static_cast<std::uint32_t>(case_) + 1; }

  // Read from the store at every use. No shortcut: key code 0 without modifiers.
  input::LauncherHotKey shortcut() const;
  bool isEnabled() const;

  // None, or an invalid shortcut, removes the command's shortcut.
  static void setShortcut(const std::optional<input::LauncherHotKey>& shortcut,
                          WindowCommand command);
  static void setEnabled(bool enabled, WindowCommand command);
  // The first command in table order whose stored shortcut is this key press.
  static std::optional<WindowCommand> command(std::int64_t keyCode, input::EventFlags cgFlags);

  friend constexpr bool operator==(WindowCommand, WindowCommand) = default;

 private:
  Case case_;
};

}  // namespace orlune::windows

template <>
struct std::hash<orlune::windows::WindowCommand> {
  std::size_t operator()(orlune::windows::WindowCommand c) const noexcept {
    return std::hash<std::string_view>{}(c.rawValue());
  }
};
