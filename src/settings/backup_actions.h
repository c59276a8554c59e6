#pragma once
// What the Settings window's "Export…" and "Import…" buttons do once a file is chosen:
// the work, and the status line that reports it.

#include <filesystem>
#include <functional>
#include <string>

namespace orlune::settings {

struct BackupOutcome {
  std::string status;  // the status line's new text
  bool failed = false;  // the caller has already beeped
};

// Writes the current settings and snippet library to the file.
BackupOutcome exportSettings(const std::filesystem::path& path);
// Reads the file; only when all of it reads, writes its settings, replaces the library,
// re-applies the login item, calls reloadSettingsState and announces the import.
BackupOutcome importSettings(const std::filesystem::path& path,
                             const std::function<void()>& reloadSettingsState);

}  // namespace orlune::settings
