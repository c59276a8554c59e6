/*
 * Implements the platform's file-system interface over the real disk: folder listings, bundle
 * folders and their property lists, the home folder and resolved paths. Failures come back as an
 * empty result or a fallback value, not as an error code.
 */
#include "platform/linux/linux_file_system.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/property_list.h"

namespace orlune::platform::linux_desktop {
namespace fs = std::filesystem;

namespace {
// An Info.plist is a few kilobytes; a larger file is not one.
constexpr std::size_t maxInfoPlistSize = 1 << 20;
}  // namespace

// A failure to open the folder or to step to its next entry drops the whole listing rather than
// returning part of it.
std::optional<std::vector<FolderEntry>> LinuxFileSystem::contentsOfFolder(
    const std::string& path, bool withDirectoryFlag) const {
  std::error_code ec;
  fs::directory_iterator it(path, ec);
  if (ec) return std::nullopt;
  std::vector<FolderEntry> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::nullopt;
    FolderEntry entry{it->path().filename().string(), it->path().string(), std::nullopt};
    // isDirectory stays empty when it was not asked for or when the entry's status cannot be read.
    if (withDirectoryFlag) {
      // A link is not the folder it points at.
      std::error_code statusError;
      auto status = it->symlink_status(statusError);
      if (!statusError) entry.isDirectory = fs::is_directory(status);
    }
    entries.push_back(std::move(entry));
  }
  if (ec) return std::nullopt;
  return entries;
}

std::optional<Bundle> LinuxFileSystem::bundle(const std::string& path) const {
  std::error_code ec;
  // A path that is not a folder, or cannot be checked, is no bundle; a folder without a readable
  // Info.plist is still a bundle, with no info.
  if (!fs::is_directory(path, ec)) return std::nullopt;
  Bundle bundle;
  std::ifstream in(fs::path(path) / "Contents" / "Info.plist", std::ios::binary);
  if (!in) return bundle;
  std::string bytes;
  char chunk[16384];
  // The last short read fails the stream but still has gcount above zero, so its bytes are kept;
  // past 1 MiB the bundle comes back without info.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > maxInfoPlistSize) return bundle;
  }
  if (auto info = readXmlPropertyList(bytes)) bundle.info = std::move(*info);
  return bundle;
}

std::string LinuxFileSystem::homeDirectory() const {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

std::string LinuxFileSystem::resolvingSymlinks(const std::string& path) const {
  std::error_code ec;
  // canonical needs the path to exist; on any error the path is returned unchanged.
  auto resolved = fs::canonical(path, ec);
  return ec ? path : resolved.string();
}

}  // namespace orlune::platform::linux_desktop
