#pragma once
// Where the installed applications are and what they are called: application bundles on
// the simulated desktop, desktop entries on a Linux session.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image.h"

namespace orlune::platform {

struct InstalledApplication {
  // The bundle identifier (else the bundle's path), or the desktop-file id
  // ("org.example.Editor.desktop"). Unique among the applications of one scan.
  std::string id;
  std::string name;  // in the user's language where the application has it
  std::string path;  // the bundle folder, or the desktop entry file
  // A theme icon name or an absolute picture file; empty when the picture comes from
  // the path itself (bundles) or there is none.
  std::string icon;

  friend bool operator==(const InstalledApplication&, const InstalledApplication&) = default;
};

// Main thread only.
class ApplicationDirectory {
 public:
  virtual ~ApplicationDirectory() = default;

  // The folders applications are installed in, in order of precedence.
  virtual std::vector<std::string> defaultRoots() const = 0;
  // The applications the user may open, in scan order: roots in order, and one entry per
  // id, the first root holding an id winning (even when that entry itself is not shown).
  virtual std::vector<InstalledApplication> applications(
      const std::vector<std::string>& roots) const = 0;
  // The installed application a running program belongs to, by its window class or
  // instance (a stated window class, a desktop-file id with or without ".desktop", or
  // the id's last dotted part), else by its executable file (empty when unknown);
  // entries that are not shown in menus count too. Absent when none matches.
  virtual std::optional<InstalledApplication> applicationForWindow(
      std::string_view windowClass, std::string_view instance,
      const std::string& executable) const = 0;
  // The application's picture for a row of 32 points, drawn at twice the pixels; null
  // when it has none.
  virtual Image icon(const InstalledApplication& app) const = 0;
};

}  // namespace orlune::platform
