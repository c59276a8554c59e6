#pragma once
// The login item as an XDG autostart entry: $XDG_CONFIG_HOME/autostart/orlune.desktop.

#include <string>

#include "platform/login_item.h"

namespace orlune::platform::linux_desktop {

class LinuxLoginItem final : public LoginItemService {
 public:
  // executable: the program to start; empty means this process's own executable.
  explicit LinuxLoginItem(std::string executable = {}, std::string configHome = {});

  LoginItemStatus status() const override;
  std::optional<std::string> registerItem() override;
  std::optional<std::string> unregisterItem() override;
  void openSystemSettingsLoginItems() override;

  std::string entryPath() const;
  // The entry's text; the executable is quoted so that no character of its path can
  // change what the desktop runs.
  static std::string desktopEntry(const std::string& executable);

 private:
  bool usable() const;
  std::string executable_;
  std::string configHome_;
};

}  // namespace orlune::platform::linux_desktop
