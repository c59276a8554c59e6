#pragma once
// Application bundles: ".app" folders in six fixed folders and, one level down, in their
// plain sub-folders, read through the file system service. The simulated desktop's
// applications, and those of real folders holding bundles.

#include "platform/application_directory.h"

namespace orlune::platform {

class BundleDirectory final : public ApplicationDirectory {
 public:
  // "/Applications", "/Applications/Utilities", "/System/Applications",
  // "/System/Applications/Utilities", "/System/Library/CoreServices/Applications", then
  // "Applications" in the home folder.
  std::vector<std::string> defaultRoots() const override;
  // One entry per bundle identifier (the bundle's path without one); named by its display
  // name, else its bundle name, else its file name without ".app".
  std::vector<InstalledApplication> applications(
      const std::vector<std::string>& roots) const override;
  // Bundles carry no window classes.
  std::optional<InstalledApplication> applicationForWindow(std::string_view, std::string_view,
                                                           const std::string&) const override {
    return std::nullopt;
  }
  // The workspace's icon for the bundle folder.
  Image icon(const InstalledApplication& app) const override;
};

}  // namespace orlune::platform
