/*
 * Maps each settings tab to its label and symbol name, works out which controls the desktop allows
 * and which are editable from the platform services present and the stored settings, and turns
 * each control's change into a store write. The functions keep no state of their own. Reads go
 * through platform::services() or the stored-setting getters. Most writes go through
 * platform::defaults(); the login item, the launcher hot key and window shortcuts also go through
 * their own types.
 */
#include "settings/settings_window_model.h"

#include <algorithm>
#include <cctype>

#include "app/defaults.h"
#include "app/login_item.h"
#include "platform/defaults.h"
#include "platform/services.h"

namespace orlune::settings {

std::string_view tabLabel(SettingsTab tab) {
  switch (tab) {
    case SettingsTab::general: return "General";
    case SettingsTab::switcher: return "Switcher";
    case SettingsTab::launcher: return "Launcher";
    case SettingsTab::window: return "Window";
    case SettingsTab::snippets: return "Snippets";
  }
  // Reached only for a value outside the enum, since the switch returns for all five tabs.
  return "";
}

std::string_view tabSymbol(SettingsTab tab) {
  switch (tab) {
    case SettingsTab::general: return "gearshape";
    case SettingsTab::switcher: return "rectangle.stack";
    case SettingsTab::launcher: return "magnifyingglass";
    case SettingsTab::window: return "macwindow";
    case SettingsTab::snippets: return "text.quote";
  }
  return "";
}

std::optional<SettingsTab> tabNamed(std::string_view name) {
  // Both the label and the query are lowercased byte by byte through unsigned char, and each label
  // is lowercased again on every pass; "SNIPPETS" finds the snippets tab, and an unknown name
  // gives nullopt.
  auto lower = [](std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
  };
  for (auto tab : allSettingsTabs) {
    if (lower(tabLabel(tab)) == lower(name)) return tab;
  }
  return std::nullopt;
}

bool showsApprovalNotice(bool launchAtLogin, bool needsApproval) {
  return launchAtLogin && needsApproval;
}

// The switcher needs event taps; shortcuts need event taps or hot keys; expansion needs event
// taps, an event poster and a pasteboard together. Example: only hot keys present gives {false,
// true, false}.
DesktopAbilities desktopAbilities() {
  const auto& s = platform::services();
  return {s.eventTaps != nullptr, s.eventTaps != nullptr || s.hotKeys != nullptr,
          s.eventTaps != nullptr && s.eventPoster != nullptr && s.pasteboard != nullptr};
}

// Both the stored switch and the desktop must allow it, so a stored true on a desktop without
// event taps still reads false.
bool scrollNavigationEditable() { return switcherEnabled() && desktopAbilities().switcher; }
bool triggerPickerEditable() { return snippetExpansionEnabled() && desktopAbilities().expansion; }
double triggerPickerOpacity(bool editable) { return editable ? 1.0 : 0.45; }

// Example: title 40, style 60 gives max(60, 40 + 28) = 68; title 20 gives max(60, 48) = 60.
int paddedButtonWidth(int titleWidth, int styleWidth) {
  return std::max(styleWidth, titleWidth + 2 * buttonSidePadding);
}

void setLaunchAtLogin(bool enabled) {
  platform::defaults().set(keys::launchAtLoginEnabled.key, enabled);
  app::LoginItem::setEnabled(enabled);
}

void setSwitcherEnabled(bool enabled) {
  platform::defaults().set(keys::switcherEnabled.key, enabled);
}

void setMouseScrollNavigation(bool enabled) {
  platform::defaults().set(keys::mouseScrollNavigationEnabled.key, enabled);
}

void setScreenshotActionsEnabled(bool enabled) {
  platform::defaults().set(keys::screenshotActionsEnabled.key, enabled);
}

void setSnippetExpansionEnabled(bool enabled) {
  platform::defaults().set(keys::snippetExpansionEnabled.key, enabled);
}

void setSnippetExpansionTrigger(SnippetExpansionTrigger trigger) {
  // The trigger is stored as its raw string value, not as its display name.
  platform::defaults().set(keys::snippetExpansionTrigger.key, std::string(trigger.rawValue()));
}

void saveLauncherHotKey(const input::LauncherHotKey& hotKey) { hotKey.save(); }

void setWindowCommandShortcut(windows::WindowCommand command, const input::LauncherHotKey& hotKey) {
  // An invalid hot key is passed on as nullopt, so the command loses its shortcut instead of
  // keeping the invalid value.
  if (hotKey.isValid()) {
    windows::WindowCommand::setShortcut(hotKey, command);
  } else {
    windows::WindowCommand::setShortcut(std::nullopt, command);
  }
}

}  // namespace orlune::settings
