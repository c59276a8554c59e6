/*
 * Builds the registered defaults from the setting constants and reads typed settings from the
 * platform defaults store. One table maps each snippet trigger case to its stored raw string, its
 * typed character and its display name. The readers query the store directly, so they see the
 * registered defaults only after registerCmdTabDefaults has run.
 */
#include "app/defaults.h"

#include <string>

#include "platform/defaults.h"
#include "platform/services.h"

namespace orlune::settings {
namespace {

struct TriggerInfo {
  std::string_view raw;
  char32_t character;  // 0: none
  std::string_view displayName;
};

// Indexed by SnippetExpansionTrigger::Case.
constexpr std::array<TriggerInfo, 5> triggerTable{{
    {"off", 0, "Off"},
    {";", U';', "; (semicolon)"},
    {"!", U'!', "! (exclamation)"},
    {":", U':', ": (colon)"},
    {"/", U'/', "/ (slash)"},
}};

const TriggerInfo& info(SnippetExpansionTrigger t) {
  // The index is unchecked; it relies on every Case value being below the table's five rows.
  return triggerTable[static_cast<std::size_t>(t.value())];
}

void add(platform::Dictionary& d, const BoolSetting& s) {
  // emplace leaves an existing key alone, so a key added twice keeps its first default.
  d.emplace(s.key, s.defaultValue);
}
void add(platform::Dictionary& d, const IntSetting& s) {
  d.emplace(s.key, s.defaultValue);
}
void add(platform::Dictionary& d, const StringSetting& s) {
  // The view is copied into a std::string so the dictionary owns its text.
  d.emplace(s.key, std::string(s.defaultValue));
}

}  // namespace

platform::Dictionary registeredDefaults() {
  platform::Dictionary d;
  add(d, keys::switcherEnabled);
  add(d, keys::mouseScrollNavigationEnabled);
  add(d, keys::launchAtLoginEnabled);
  add(d, keys::launcherHotKeyKeyCode);
  add(d, keys::launcherHotKeyModifiers);
  add(d, keys::screenshotActionsEnabled);
  add(d, keys::snippetExpansionEnabled);
  add(d, keys::snippetExpansionTrigger);
  return d;
}

void registerCmdTabDefaults() {
  platform::defaults().registerDefaults(registeredDefaults());
}

bool boolean(const BoolSetting& setting) {
  return platform::defaults().boolean(setting.key);
}
std::int64_t integer(const IntSetting& setting) {
  return platform::defaults().integer(setting.key);
}

std::optional<SnippetExpansionTrigger> SnippetExpansionTrigger::fromRawValue(std::string_view raw) {
  // Scans all five cases with an exact comparison. "off" yields off, ";" yields semicolon, and ";
  // " or "OFF" yield nullopt.
  for (auto t : allCases)
    if (info(t).raw == raw) return t;
  return std::nullopt;
}

std::string_view SnippetExpansionTrigger::rawValue() const {
  return info(*this).raw;
}

std::optional<char32_t> SnippetExpansionTrigger::character() const {
  // A zero character in the table means none, which only off has.
  if (char32_t c = info(*this).character) return c;
  return std::nullopt;
}

std::string_view SnippetExpansionTrigger::displayCharacter() const {
  // off is checked first: its raw value is "off", but it displays nothing.
  return case_ == Case::off ? std::string_view() : info(*this).raw;
}

std::string_view SnippetExpansionTrigger::displayName() const {
  return info(*this).displayName;
}

bool switcherEnabled() {
  return boolean(keys::switcherEnabled);
}
bool mouseScrollNavigationEnabled() {
  return boolean(keys::mouseScrollNavigationEnabled);
}
bool launchAtLoginEnabled() {
  return boolean(keys::launchAtLoginEnabled);
}
bool screenshotActionsEnabled() {
  return boolean(keys::screenshotActionsEnabled);
}
bool snippetExpansionEnabled() {
  return boolean(keys::snippetExpansionEnabled);
}

SnippetExpansionTrigger snippetExpansionTrigger() {
  // A missing key reads as "", which matches no raw value, so it falls back to semicolon just like
  // an unrecognised string.
  auto raw = platform::defaults().string(keys::snippetExpansionTrigger.key).value_or("");
  return SnippetExpansionTrigger::fromRawValue(raw).value_or(SnippetExpansionTrigger::semicolon);
}

}  // namespace orlune::settings
