/*
 * Names, places and writes saved screenshots. saveScreenshot has makeFolders create the folder
 * chain, then turns the capture time into local time. It asks screenshotFileName for numbered
 * names until one has no directory entry, and hands the bytes for that path to
 * platform::writeFileAtomically. screenshotsFolder picks the folder from XDG_PICTURES_DIR, the
 * GLib user-dirs setting or HOME, and its result is what callers pass to saveScreenshot.
 */
#include "tools/screencapture/capture_files.h"

#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "platform/atomic_file.h"

namespace orlune::screencapture {
namespace fs = std::filesystem;

std::string screenshotFileName(const std::tm& local, int number) {
  char stamp[64];
  // tm_year counts from 1900 and tm_mon from 0, hence the offsets: tm_mon 0 prints as 01.
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d-%02d-%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::string name = std::string("Screenshot from ") + stamp;
  // Number 1 gets no suffix; number 3 gives " (3)" just before ".png".
  if (number > 1) name += " (" + std::to_string(number) + ")";
  return name + ".png";
}

fs::path screenshotsFolder(const char* picturesVariable,
                           const std::optional<std::string>& userDirsPictures, const char* home) {
  // Only values starting with '/' count, so an empty or relative value falls through to the next
  // source.
  auto absolute = [](const std::string& p) { return !p.empty() && p.front() == '/'; };
  if (picturesVariable && absolute(picturesVariable))
    return fs::path(picturesVariable) / "Screenshots";
  if (userDirsPictures && absolute(*userDirsPictures))
    return fs::path(*userDirsPictures) / "Screenshots";
  if (home && absolute(home)) return fs::path(home) / "Pictures" / "Screenshots";
  return {};
}

fs::path screenshotsFolder() {
  // GLib reads the user's folder settings once per process; this is read once too.
  const char* named = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
  return screenshotsFolder(std::getenv("XDG_PICTURES_DIR"),
                           named ? std::optional<std::string>(named) : std::nullopt,
                           std::getenv("HOME"));
}

std::error_code makeFolders(const fs::path& folder) {
  if (folder.empty()) return std::make_error_code(std::errc::invalid_argument);
  fs::path partial;
  for (const auto& part : folder) {
    partial /= part;
    // errno is read straight after the failed mkdir; EEXIST also covers a last part that exists as
    // a plain file, which the stat below catches.
    if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) continue;
    return {errno, std::generic_category()};
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return {errno, std::generic_category()};
  if (!S_ISDIR(st.st_mode)) return std::make_error_code(std::errc::not_a_directory);
  return {};
}

SaveResult saveScreenshot(const fs::path& folder, std::string_view png, std::time_t when) {
  if (auto error = makeFolders(folder))
    return {std::nullopt, folder.string() + ": " + error.message()};
  std::tm local{};
  localtime_r(&when, &local);
  for (int number = 1; number < 1000; ++number) {
    fs::path path = folder / screenshotFileName(local, number);
    std::error_code ec;
    // symlink_status does not follow links, so a dangling symlink also counts as taken rather than
    // being written through.
    if (fs::exists(fs::symlink_status(path, ec))) continue;
    auto outcome = platform::writeFileAtomically(path, png);
    // A failed write ends the search at once instead of trying the next number.
    if (!outcome.ok()) return {std::nullopt, path.string() + ": " + outcome.description()};
    return {path, {}};
  }
  return {std::nullopt, folder.string() + ": no free name for this second"};
}

}  // namespace orlune::screencapture
