/*
 * Gives the file-system interface its Linux form, reading the disk directly.
 */
#pragma once
// Real folders, and bundles read from their Contents/Info.plist.

#include "platform/file_system.h"

namespace orlune::platform::linux_desktop {

class LinuxFileSystem final : public FileSystem {
 public:
  std::optional<std::vector<FolderEntry>> contentsOfFolder(const std::string& path,
                                                           bool withDirectoryFlag) const override;
  // Any folder counts as a bundle here; its info is set only when Contents/Info.plist parses.
  std::optional<Bundle> bundle(const std::string& path) const override;
  std::string homeDirectory() const override;
  std::string resolvingSymlinks(const std::string& path) const override;
};

}  // namespace orlune::platform::linux_desktop
