/*
 * Supplies the program's folders, using the installed ones from services() when present and
 * otherwise the XDG paths as strings.
 */
#include "platform/folders.h"

#include "platform/paths.h"
#include "platform/services.h"

namespace orlune::platform {

std::string XdgFolders::configFolder() { return paths::configFolder().string(); }
std::string XdgFolders::dataFolder() { return paths::dataFolder().string(); }
std::string XdgFolders::cacheFolder() { return paths::cacheFolder().string(); }
std::string XdgFolders::temporaryFolder() { return paths::temporaryFolder().string(); }

ProgramFolders& folders() {
  if (auto* installed = services().folders) return *installed;
  // Built once, on the first call made without installed folders, and kept for the rest of the
  // run.
  static XdgFolders user;
  return user;
}

}  // namespace orlune::platform
