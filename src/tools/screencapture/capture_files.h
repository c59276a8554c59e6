#pragma once
// Where a presented capture is kept: "Screenshot from YYYY-MM-DD HH-MM-SS.png" (local
// time) in the Screenshots folder of the user's pictures folder.

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace orlune::screencapture {

// "Screenshot from 2026-12-17 09-05-03.png"; from the second taken in the same folder on,
// " (2)", " (3)"... before the extension.
std::string screenshotFileName(const std::tm& local, int number = 1);

// The pictures folder's "Screenshots": $XDG_PICTURES_DIR when it is an absolute path,
// else the one the user's folder settings name (user-dirs.dirs), else ~/Pictures.
// Empty when none is known.
std::filesystem::path screenshotsFolder(const char* picturesVariable,
                                        const std::optional<std::string>& userDirsPictures,
                                        const char* home);
// The same, from this process's environment and the user's folder settings.
std::filesystem::path screenshotsFolder();

// Makes the missing folders of the path with mode 0700; those that exist stay as they
// are. Fails when a part is not a folder.
std::error_code makeFolders(const std::filesystem::path& folder);

// Writes the bytes atomically under the first free name for the time in the folder,
// which is made when missing. The saved path, or why not.
struct SaveResult {
  std::optional<std::filesystem::path> path;
  std::string error;
};
SaveResult saveScreenshot(const std::filesystem::path& folder, std::string_view png,
                          std::time_t when);

}  // namespace orlune::screencapture
