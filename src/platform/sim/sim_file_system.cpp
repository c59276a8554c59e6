/*
 * Keeps the simulated tree as a sorted map from absolute path to node, where a node is a file or a
 * folder, may be marked unreadable and may carry bundle information. Because every descendant's
 * key starts with its parent plus "/", listing and removal walk one contiguous range starting at
 * lower_bound. The add methods first make every missing ancestor folder and only then take the
 * lock themselves, because addFolder locks the same non-recursive mutex.
 */
#include "platform/sim/sim_file_system.h"

namespace orlune::platform::sim {
namespace {

std::string parentOf(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string childPath(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

std::optional<std::vector<FolderEntry>> SimFileSystem::contentsOfFolder(
    const std::string& path, bool withDirectoryFlag) const {
  std::lock_guard lock(mutex_);
  auto folder = nodes_.find(path);
  if (folder == nodes_.end() || !folder->second.isFolder || folder->second.unreadable)
    return std::nullopt;
  std::vector<FolderEntry> entries;
  std::string prefix = path == "/" ? "/" : path + "/";
  for (auto it = nodes_.lower_bound(prefix); it != nodes_.end(); ++it) {
    const std::string& child = it->first;
    if (child.compare(0, prefix.size(), prefix) != 0) break;
    // Skips deeper descendants, so listing /Applications yields Foo.app but not Foo.app/Contents.
    if (child.size() == prefix.size() || child.find('/', prefix.size()) != std::string::npos)
      continue;
    FolderEntry entry{child.substr(prefix.size()), child, std::nullopt};
    if (withDirectoryFlag) entry.isDirectory = it->second.isFolder;
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<Bundle> SimFileSystem::bundle(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = nodes_.find(path);
  // Any folder counts as a bundle; a folder with no information gives an empty dictionary.
  if (it == nodes_.end() || !it->second.isFolder) return std::nullopt;
  return Bundle{it->second.info};
}

void SimFileSystem::addFolder(const std::string& path) {
  std::lock_guard lock(mutex_);
  // Walks up from the path, creating each folder until it meets one that already exists; that
  // entry, even a file, is marked a folder and ends the walk. The loop stops at "/", which the map
  // always starts with.
  for (std::string p = path; p != "/"; p = parentOf(p)) {
    auto [it, added] = nodes_.try_emplace(p, Node{true, false, {}});
    if (!added) {
      it->second.isFolder = true;
      break;
    }
  }
}

void SimFileSystem::addFile(const std::string& path) {
  // Makes the parents before locking, because addFolder takes the same mutex; an existing entry at
  // path, folder or not, is replaced by a plain file.
  addFolder(parentOf(path));
  std::lock_guard lock(mutex_);
  nodes_[path] = Node{false, false, {}};
}

void SimFileSystem::addBundle(const std::string& path, Dictionary info) {
  addFolder(path);
  std::lock_guard lock(mutex_);
  nodes_[path].info = std::move(info);
}

std::string SimFileSystem::installApplication(const std::string& name,
                                              const std::optional<std::string>& identifier,
                                              const std::string& folder) {
  std::string path = childPath(folder, name + ".app");
  Dictionary info{{"CFBundleName", Value(name)}};
  if (identifier) info["CFBundleIdentifier"] = Value(*identifier);
  addBundle(path, std::move(info));
  return path;
}

void SimFileSystem::remove(const std::string& path) {
  std::lock_guard lock(mutex_);
  nodes_.erase(path);
  std::string prefix = path + "/";
  auto it = nodes_.lower_bound(prefix);
  while (it != nodes_.end() && it->first.compare(0, prefix.size(), prefix) == 0)
    it = nodes_.erase(it);
}

void SimFileSystem::setUnreadable(const std::string& path, bool unreadable) {
  std::lock_guard lock(mutex_);
  auto it = nodes_.find(path);
  if (it != nodes_.end()) it->second.unreadable = unreadable;
}

}  // namespace orlune::platform::sim
