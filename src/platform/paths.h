#pragma once
// The program's own folders under the user's XDG base folders. Nothing of the program
// goes into a shared temporary folder.

#include <filesystem>
#include <system_error>

#include "platform/atomic_file.h"

namespace orlune::platform::paths {

// $XDG_CONFIG_HOME/orlune, else ~/.config/orlune (a relative XDG value is ignored, as
// the XDG rules ask). Empty when neither the variable nor a home folder is known.
std::filesystem::path configFolder();
// $XDG_DATA_HOME/orlune, else ~/.local/share/orlune.
std::filesystem::path dataFolder();
// $XDG_CACHE_HOME/orlune, else ~/.cache/orlune.
std::filesystem::path cacheFolder();
// Temporary files of this user alone: $XDG_RUNTIME_DIR/orlune, else the cache folder's
// "tmp" folder; never the shared temporary folder.
std::filesystem::path temporaryFolder();

// Creates the folder and any missing parents with mode 0700; an existing folder of ours
// that others could enter is narrowed to 0700. A symbolic link in the folder's place is
// followed to a folder that followOwnLink allows (the user's own, kept elsewhere), which
// is then made if missing and narrowed as ours; with Links::refuse no link is. Any other
// link is set aside like an unreadable file (platform/atomic_file.h), said so on the log
// with the reason, and a new folder is made. The program's own folders follow the user's
// links; folders that it fills and empties within them (images) refuse them. Fails when
// the path is empty, is not a folder, or cannot be created.
std::error_code ensurePrivateFolder(const std::filesystem::path& folder,
                                    Links links = Links::followOwn);

}  // namespace orlune::platform::paths
