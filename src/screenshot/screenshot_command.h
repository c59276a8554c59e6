#pragma once
// The seven screenshot actions the launcher offers. The raw value follows
// "screenshot:" in launcher row identifiers, so it never changes.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace orlune::screenshot {

class ScreenshotCommand {
 public:
  enum class Case : std::uint8_t {
    area,
    window,
    fullScreen,
    timed,
    timedArea,
    timedWindow,
    openScreenshotApp,
  };
  static constexpr std::size_t count = 7;

  constexpr ScreenshotCommand(Case c) : case_(c) {}  // NOLINT(google-explicit-constructor)

  // In declaration order.
  static const std::array<ScreenshotCommand, count>& allCases();
  // Exact, case-sensitive match of a raw value.
  static std::optional<ScreenshotCommand> fromRawValue(std::string_view raw);

  constexpr Case value() const { return case_; }
  std::string_view rawValue() const;
  std::string_view title() const;
  std::string_view symbol() const;  // a system symbol image name

  friend constexpr bool operator==(ScreenshotCommand, ScreenshotCommand) = default;

 private:
  Case case_;
};

}  // namespace orlune::screenshot

template <>
struct std::hash<orlune::screenshot::ScreenshotCommand> {
  std::size_t operator()(orlune::screenshot::ScreenshotCommand c) const noexcept {
    return std::hash<std::string_view>{}(c.rawValue());
  }
};
