#pragma once
// Folders and application bundles as the launcher reads them: folder listings with the
// directory flag, a bundle's information values, the home folder.

#include <optional>
#include <string>
#include <vector>

#include "platform/value.h"

namespace orlune::platform {

struct FolderEntry {
  std::string name;
  std::string path;
  // Asked for with the listing; absent when not asked for or not readable.
  std::optional<bool> isDirectory;
};

// What opening a bundle folder gives: its information values (empty when it has none
// that can be read).
struct Bundle {
  Dictionary info;
  // "CFBundleIdentifier" when it is a string.
  std::optional<std::string> identifier() const;
  // The information value for a key, when it exists.
  const Value* infoValue(std::string_view key) const;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Every entry of the folder, hidden ones included, in the platform's order; absent
  // when the folder cannot be listed (missing, not a folder, no permission).
  virtual std::optional<std::vector<FolderEntry>> contentsOfFolder(const std::string& path,
                                                                   bool withDirectoryFlag) const = 0;
  // Absent when no bundle can be opened at the path (it is not a folder).
  virtual std::optional<Bundle> bundle(const std::string& path) const = 0;
  virtual std::string homeDirectory() const = 0;
  // The path with symbolic links resolved; unchanged when that cannot be done.
  virtual std::string resolvingSymlinks(const std::string& path) const = 0;
  // "~" and "~/..." expanded to the home folder.
  std::string expandingTilde(const std::string& path) const;
};

}  // namespace orlune::platform
