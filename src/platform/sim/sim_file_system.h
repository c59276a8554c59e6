#pragma once
// Simulated folders and application bundles: the installed applications that scenarios
// and tests add. Paths are absolute, "/"-separated, without a trailing slash.

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/file_system.h"

namespace orlune::platform::sim {

class SimFileSystem final : public FileSystem {
 public:
  static constexpr const char* defaultHome = "/Users/me";

  std::optional<std::vector<FolderEntry>> contentsOfFolder(const std::string& path,
                                                           bool withDirectoryFlag) const override;
  std::optional<Bundle> bundle(const std::string& path) const override;
  std::string homeDirectory() const override { return home_; }
  std::string resolvingSymlinks(const std::string& path) const override { return path; }

  void setHomeDirectory(std::string home) { home_ = std::move(home); }
  // Makes the folder and any missing parents.
  void addFolder(const std::string& path);
  // A plain file (its parents made).
  void addFile(const std::string& path);
  // A bundle folder with these information values (its parents made).
  void addBundle(const std::string& path, Dictionary info);
  // "FOLDER/NAME.app" with a name and, when given, an identifier; returns its path.
  std::string installApplication(const std::string& name,
                                 const std::optional<std::string>& identifier,
                                 const std::string& folder);
  // Removes the entry and everything in it.
  void remove(const std::string& path);
  // Entries of this folder cannot be listed (as without permission).
  void setUnreadable(const std::string& path, bool unreadable);

 private:
  struct Node {
    bool isFolder = false;
    bool unreadable = false;
    Dictionary info;
  };
  mutable std::mutex mutex_;
  std::string home_ = defaultHome;
  std::map<std::string, Node> nodes_{{"/", Node{true, false, {}}}};
};

}  // namespace orlune::platform::sim
