/*
 * Runs the Settings window's export and import on a chosen file and turns each result into a
 * status line. Export passes the shared store's snippet library to SettingsBackup::exportTo.
 * Import reads and converts the whole file first, which also writes the imported settings. Only
 * then does it replace the library, sync the login item, reload the caller's state and post the
 * imported notification. Every failure path beeps, if a beeper is installed, and returns a failed
 * outcome.
 */
#include "settings/backup_actions.h"

#include <system_error>

#include "app/defaults.h"
#include "app/login_item.h"
#include "platform/feedback.h"
#include "platform/notifications.h"
#include "platform/services.h"
#include "settings/settings_backup.h"
#include "snippets/snippet_store.h"

namespace orlune::settings {

namespace {

BackupOutcome failure(std::string status) {
  if (auto* beeper = platform::services().beeper) beeper->beep();
  return {std::move(status), true};
}

}  // namespace

BackupOutcome exportSettings(const std::filesystem::path& path) {
  try {
    SettingsBackup::exportTo(path, snippets::SnippetStore::shared().snippets->toVector());
  } catch (const std::system_error& e) {
    return failure(std::string("Export failed: ") + e.what());
  }
  return {"Exported " + path.filename().string() + ".", false};
}

BackupOutcome importSettings(const std::filesystem::path& path,
                             const std::function<void()>& reloadSettingsState) {
  std::vector<snippets::TextSnippet> imported;
  try {
    imported = SettingsBackup::importFrom(path);
  } catch (const SettingsBackup::Error& e) {
    return failure("Import failed: " + e.errorDescription());
  }
  snippets::SnippetStore::shared().replaceAll(std::move(imported));
  // Reads the launch-at-login setting that importFrom has just written, so the system login item
  // matches the imported value rather than the old one.
  app::LoginItem::setEnabled(launchAtLoginEnabled());
  if (reloadSettingsState) reloadSettingsState();
  platform::notifications().post(std::string(orluneSettingsImported));
  return {"Imported " + path.filename().string() + ".", false};
}

}  // namespace orlune::settings
