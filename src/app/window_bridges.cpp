/*
 * Shared bridges first activate the program, then run whatever open action was stored. Without a
 * stored action, Settings sends showSettingsWindow: to the application shell and, if that action
 * is not handled, showPreferencesWindow:. Snippets does nothing without a stored action.
 */
#include "app/window_bridges.h"

#include "platform/services.h"
#include "platform/windows.h"
#include "platform/workspace.h"

namespace orlune::app {
namespace {
void activateProgram() {
  if (auto* ws = platform::services().workspace) ws->activateOwnApplication();
}
}  // namespace

SettingsWindowBridge& SettingsWindowBridge::shared() {
  static auto* bridge = new SettingsWindowBridge();  // never released
  return *bridge;
}

void SettingsWindowBridge::openSettings() {
  activateProgram();
  if (openAction_) {
    openAction_();
    return;
  }
  auto* shell = platform::services().appShell;
  if (!shell) return;
  if (!shell->sendAction("showSettingsWindow:")) shell->sendAction("showPreferencesWindow:");
}

SnippetsWindowBridge& SnippetsWindowBridge::shared() {
  static auto* bridge = new SnippetsWindowBridge();  // never released
  return *bridge;
}

void SnippetsWindowBridge::openSnippets() {
  activateProgram();
  if (openAction_) openAction_();
}

}  // namespace orlune::app
