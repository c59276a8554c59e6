#pragma once
// The applications of a Linux session: desktop entries in the XDG data folders, read and
// launched through GIO so that localized names, TryExec, field codes, Terminal=true and
// D-Bus activation behave as in the session's own menus.

#include "platform/application_directory.h"

namespace orlune::platform::linux_desktop {

class DesktopEntryDirectory final : public ApplicationDirectory {
 public:
  // "applications" in $XDG_DATA_HOME (else ~/.local/share), then in each folder of
  // $XDG_DATA_DIRS (else /usr/local/share:/usr/share); read anew at each call.
  std::vector<std::string> defaultRoots() const override;
  // Every desktop entry below the roots, sub-folders included; the desktop-file id is the
  // path below its root with "/" written "-". Left out: entries that are not valid
  // applications (TryExec or Exec missing), Hidden ones, NoDisplay ones and those that
  // OnlyShowIn/NotShowIn keep off the desktops of $XDG_CURRENT_DESKTOP.
  std::vector<InstalledApplication> applications(
      const std::vector<std::string>& roots) const override;
  // The window class, else the instance, by applicationForWindowClass; else either of
  // them ignoring case against the last dotted part of a desktop-file id without
  // ".desktop" ("Editor" of "org.example.Editor.desktop"); else the executable against the
  // program an entry runs (its Exec's first word, found on $PATH), links resolved, the
  // entries shown in menus first. The first root wins at each step.
  std::optional<InstalledApplication> applicationForWindow(
      std::string_view windowClass, std::string_view instance,
      const std::string& executable) const override;
  // Matches StartupWMClass exactly, then the desktop-file id without ".desktop" ignoring
  // case, then StartupWMClass ignoring case; the first root wins. Looks in the entries
  // of the last scan of the default roots (made now when there was none).
  std::optional<InstalledApplication> applicationForWindowClass(std::string_view windowClass) const;
  Image icon(const InstalledApplication& app) const override;

  // The picture of a desktop entry's icon (a theme name or a picture file) for a row of
  // 32 points; null when there is none.
  static Image iconImage(const std::string& icon);
  // The icon a desktop entry file names; empty when it names none or is no entry.
  static std::string iconOfEntry(const std::string& path);
  // Launches the desktop entry at the path without files; false when it is no valid
  // application or could not be started.
  static bool launch(const std::string& path);
  // The path of the entry with the desktop-file id in the first root that has one, when
  // it is a valid application that is not Hidden; empty otherwise.
  std::string installedEntry(std::string_view id) const;

 private:
  struct Entry {
    InstalledApplication app;
    std::string windowClass;  // StartupWMClass
    std::string command;      // Exec's first word
    // The command's file with links resolved, found when first asked for.
    std::optional<std::string> program;
    bool shown = true;
  };
  std::vector<Entry> scan(const std::vector<std::string>& roots) const;
  const std::vector<Entry>& defaultScan() const;

  mutable std::vector<Entry> lastDefaultScan_;
  mutable bool scannedDefaults_ = false;
};

}  // namespace orlune::platform::linux_desktop
