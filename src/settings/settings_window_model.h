#pragma once
// The Settings window's logic: its tabs, texts and the states of its controls, and what
// each control writes. The widgets draw these and forward the user's changes here.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/defaults.h"
#include "input/launcher_hotkey.h"
#include "windows/window_command.h"

namespace orlune::settings {

inline constexpr const char* settingsWindowTitle = "Settings";
inline constexpr double settingsWindowWidth = 540;
inline constexpr double settingsWindowHeight = 420;
// The title is set again this long after a change, once the window has settled.
inline constexpr double titlePinDelay = 0.05;

enum class SettingsTab { general, switcher, launcher, window, snippets };
inline constexpr std::array<SettingsTab, 5> allSettingsTabs{
    SettingsTab::general, SettingsTab::switcher, SettingsTab::launcher, SettingsTab::window,
    SettingsTab::snippets};
std::string_view tabLabel(SettingsTab tab);
std::string_view tabSymbol(SettingsTab tab);
// By label, case-insensitively ("general", "Window").
std::optional<SettingsTab> tabNamed(std::string_view name);

// Texts of the window, as the user reads them.
namespace text {
inline constexpr const char* startupHeader = "Startup";
inline constexpr const char* loginTitle = "Open orlune at login";
inline constexpr const char* loginCaption =
    "Relaunch orlune automatically every time you sign in. On by default.";
inline constexpr const char* approvalNotice =
    "Approve orlune in System Settings \u2192 General \u2192 Login Items for this to take effect.";
inline constexpr const char* approvalButton = "Open\u2026";
inline constexpr const char* backupHeader = "Backup";
inline constexpr const char* backupFooter =
    "Export or import orlune settings and snippets as a TOML file.";
inline constexpr const char* exportButton = "Export\u2026";
inline constexpr const char* importButton = "Import\u2026";
inline constexpr const char* backupFileName = "orlune-settings.toml";

inline constexpr const char* appSwitcherHeader = "App switcher";
inline constexpr const char* switcherTitle = "Use orlune as the app switcher";
inline constexpr const char* switcherCaption =
    "Take over \u2318-Tab. Turn this off to restore macOS's built-in switcher. On by default.";
inline constexpr const char* navigationHeader = "Navigation";
inline constexpr const char* navigationFooter =
    "Quit orlune from the menu-bar item to hand \u2318-Tab back to macOS.";
inline constexpr const char* scrollTitle = "Use the mouse scroll wheel to navigate the switcher";
inline constexpr const char* scrollCaption =
    "When the switcher is open, scrolling moves the selection between apps. Off by default.";

inline constexpr const char* appLauncherHeader = "App launcher";
inline constexpr const char* activationShortcut = "Activation shortcut";
inline constexpr const char* launcherCaption =
    "Press this anywhere to open a Spotlight-style search for your apps. The shortcut must "
    "include \u2318, \u2325, \u2303 or \u21E7; press Esc while recording to cancel.";
inline constexpr const char* screenshotHeader = "Screenshot actions";
inline constexpr const char* screenshotTitle = "Show Screenshot actions";
inline constexpr const char* screenshotCaption =
    "Search the launcher for \u201Carea\u201D, \u201Cwindow\u201D or \u201Cfull screen\u201D to "
    "capture a screenshot. On by default.";

inline constexpr const char* windowHeader = "Window management";
inline constexpr const char* windowFooter =
    "Toggle off to hide a position from the launcher. A shortcut triggers the command directly "
    "on the frontmost window \u2014 must include \u2318, \u2325, \u2303 or \u21E7. Esc cancels "
    "recording; \u232B clears.";

inline constexpr const char* expansionHeader = "Inline expansion";
inline constexpr const char* expansionTitle = "Expand snippets while typing";
inline constexpr const char* expansionCaption =
    "Type the trigger followed by a snippet's shortcut and a space (or punctuation) and orlune "
    "will paste the snippet text in its place \u2014 anywhere you can type. On by default.";
inline constexpr const char* triggerHeader = "Trigger";
inline constexpr const char* triggerFooter =
    "The single character that must precede a shortcut for it to expand. \u201COff\u201D "
    "disables inline expansion entirely; you can still use the menu-bar Snippets window to "
    "insert one.";
inline constexpr const char* triggerPickerTitle = "Trigger";
inline constexpr const char* manageHeader = "Manage";
inline constexpr const char* manageFooter =
    "Add or edit snippets, and assign each a shortcut, from the Snippets window.";
inline constexpr const char* openSnippetsButton = "Open Snippets";
}  // namespace text

// Control states.
bool showsApprovalNotice(bool launchAtLogin, bool needsApproval);
// What this desktop lets the program do; the controls of the rest show as unavailable.
struct DesktopAbilities {
  bool switcher = false;   // watches and takes Command-Tab
  bool shortcuts = false;  // the launcher and window-command shortcuts
  bool expansion = false;  // watches typing, posts the paste
};
DesktopAbilities desktopAbilities();
inline constexpr const char* unavailableCaption = "Unavailable on this desktop.";
bool scrollNavigationEditable();  // only while the switcher is on
bool triggerPickerEditable();     // only while expansion is on
double triggerPickerOpacity(bool editable);  // 1.0, or 0.45 when disabled

// Every push button keeps this much room beside its title, long titles too.
inline constexpr int buttonSidePadding = 14;
// The width a button takes: its style's, or its title with the padding when wider.
int paddedButtonWidth(int titleWidth, int styleWidth);

// Writes, as each control makes them.
void setLaunchAtLogin(bool enabled);  // the setting, then the login item
void setSwitcherEnabled(bool enabled);
void setMouseScrollNavigation(bool enabled);
void setScreenshotActionsEnabled(bool enabled);
void setSnippetExpansionEnabled(bool enabled);
void setSnippetExpansionTrigger(SnippetExpansionTrigger trigger);
void saveLauncherHotKey(const input::LauncherHotKey& hotKey);
// A recorder's new value for a command: stored when valid, else the shortcut is removed.
void setWindowCommandShortcut(windows::WindowCommand command, const input::LauncherHotKey& hotKey);

}  // namespace orlune::settings
