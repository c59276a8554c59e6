#pragma once
// The program's settings: every key with its registered default, the typed readers,
// and the snippet expansion trigger.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/value.h"

namespace orlune::settings {

struct BoolSetting {
  std::string_view key;
  bool defaultValue;
};
struct IntSetting {
  std::string_view key;
  std::int64_t defaultValue;
};
struct StringSetting {
  std::string_view key;
  std::string_view defaultValue;
};
// A key the program stores but never registers (no default).
struct StoredKey {
  std::string_view key;
};

namespace keys {
// Registered, in registration order.
inline constexpr BoolSetting switcherEnabled{"switcherEnabled", true};
inline constexpr BoolSetting mouseScrollNavigationEnabled{"mouseScrollNavigationEnabled", false};
inline constexpr BoolSetting launchAtLoginEnabled{"launchAtLoginEnabled", true};
inline constexpr IntSetting launcherHotKeyKeyCode{"launcherHotKeyKeyCode", 49};           // Space
inline constexpr IntSetting launcherHotKeyModifiers{"launcherHotKeyModifiers", 0x80000};  // Option
inline constexpr BoolSetting screenshotActionsEnabled{"screenshotActionsEnabled", true};
inline constexpr BoolSetting snippetExpansionEnabled{"snippetExpansionEnabled", true};
inline constexpr StringSetting snippetExpansionTrigger{"snippetExpansionTrigger", ";"};

// Stored by their owners, never registered.
inline constexpr StoredKey switcherRecentApplications{"switcherRecentApplications"};
inline constexpr StoredKey windowCommandShortcuts{"windowCommandShortcuts"};
inline constexpr StoredKey windowCommandsDisabled{"windowCommandsDisabled"};
inline constexpr StoredKey snippets{"snippets"};
inline constexpr StoredKey launcherRecentApps{"launcherRecentApps"};
inline constexpr StoredKey launcherWindowPositions{"launcherWindowPositions"};
inline constexpr StoredKey fnUsageSuppressionActive{"fnUsageSuppressionActive"};
inline constexpr StoredKey fnUsageSuppressionHadOriginal{"fnUsageSuppressionHadOriginal"};
inline constexpr StoredKey fnUsageSuppressionOriginalValue{"fnUsageSuppressionOriginalValue"};
}  // namespace keys

// Posted on the default centre, with no object, after a settings import.
inline constexpr std::string_view orluneSettingsImported = "orluneSettingsImported";

// The eight registered settings and their defaults.
platform::Dictionary registeredDefaults();
// Registers them with the store; run once at start-up before anything reads a setting.
void registerCmdTabDefaults();

// The store's readings: the stored value, else the registered one, else false / 0.
bool boolean(const BoolSetting& setting);
std::int64_t integer(const IntSetting& setting);

class SnippetExpansionTrigger {
 public:
  enum class Case : std::uint8_t { off, semicolon, exclamation, colon, slash };

  constexpr SnippetExpansionTrigger(Case c) : case_(c) {}  // NOLINT(google-explicit-constructor)

  static const SnippetExpansionTrigger off;
  static const SnippetExpansionTrigger semicolon;
  static const SnippetExpansionTrigger exclamation;
  static const SnippetExpansionTrigger colon;
  static const SnippetExpansionTrigger slash;
  // In the order the settings picker lists them.
  static const std::array<SnippetExpansionTrigger, 5> allCases;

  // Exact, case-sensitive match of a raw value.
  static std::optional<SnippetExpansionTrigger> fromRawValue(std::string_view raw);

  constexpr Case value() const { return case_; }
  std::string_view rawValue() const;
  std::string_view id() const { return rawValue(); }
  std::optional<char32_t> character() const;  // absent for off
  std::string_view displayCharacter() const;  // empty for off
  std::string_view displayName() const;

  friend constexpr bool operator==(SnippetExpansionTrigger, SnippetExpansionTrigger) = default;

 private:
  Case case_;
};

inline constexpr SnippetExpansionTrigger SnippetExpansionTrigger::off{Case::off};
inline constexpr SnippetExpansionTrigger SnippetExpansionTrigger::semicolon{Case::semicolon};
inline constexpr SnippetExpansionTrigger SnippetExpansionTrigger::exclamation{Case::exclamation};
inline constexpr SnippetExpansionTrigger SnippetExpansionTrigger::colon{Case::colon};
inline constexpr SnippetExpansionTrigger SnippetExpansionTrigger::slash{Case::slash};
inline constexpr std::array<SnippetExpansionTrigger, 5> SnippetExpansionTrigger::allCases{
    off, semicolon, exclamation, colon, slash};

bool switcherEnabled();
bool mouseScrollNavigationEnabled();
bool launchAtLoginEnabled();
bool screenshotActionsEnabled();
bool snippetExpansionEnabled();
// A missing, empty or unrecognised stored value reads as semicolon.
SnippetExpansionTrigger snippetExpansionTrigger();

}  // namespace orlune::settings

template <>
struct std::hash<orlune::settings::SnippetExpansionTrigger> {
  std::size_t operator()(orlune::settings::SnippetExpansionTrigger t) const noexcept {
    return std::hash<std::string_view>{}(t.rawValue());
  }
};
