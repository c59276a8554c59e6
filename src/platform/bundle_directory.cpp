/*
 * Finds application bundles under a list of root folders through the file system service and turns
 * each into an InstalledApplication. A Scan carries the service, the growing list and the
 * identifiers already taken. scanRoot adds each ".app" entry of a root and looks one level into
 * that root's other folders for more, and add names each bundle from its info values, falling back
 * to the file name. defaultRoots builds the root list around the home folder, and icon asks the
 * workspace service for the icon of the bundle's path with symlinks resolved.
 */
#include "platform/bundle_directory.h"

#include <unordered_set>

#include "platform/file_system.h"
#include "platform/services.h"
#include "platform/workspace.h"

namespace orlune::platform {
namespace {

// A folder entry is looked at only when its name does not begin with ".".
bool shouldIndex(const std::string& name) {
  return !name.empty() && name.front() != '.';
}

// The extension as a path's last component carries it: after the last ".", unless that
// is the first character.
std::string_view pathExtension(std::string_view name) {
  // Examples: "Tools.app" gives "app", ".app" gives nothing because its only dot is the first
  // character, and "README" gives nothing.
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

bool isApplicationBundle(const std::string& name) {
  return pathExtension(name) == "app";
}

std::string withoutExtension(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(name);
  return std::string(name.substr(0, dot));
}

const std::string* stringValue(const Bundle& bundle, std::string_view key) {
  const Value* v = bundle.infoValue(key);
  return v ? v->get<std::string>() : nullptr;
}

struct Scan {
  const FileSystem& files;
  std::vector<InstalledApplication> list;
  std::unordered_set<std::string> seen;

  void add(const FolderEntry& entry) {
    auto bundle = files.bundle(entry.path);
    std::optional<std::string> identifier = bundle ? bundle->identifier() : std::nullopt;
    // Without a readable bundle or an identifier the path stands in as the key, so two such
    // bundles at different paths are both kept. Roots are scanned in the order given, so a copy in
    // an earlier root shadows one with the same identifier in a later root.
    std::string id = identifier ? *identifier : entry.path;
    // The first copy found wins.
    if (!seen.insert(id).second) return;
    std::string name;
    if (const std::string* display = bundle ? stringValue(*bundle, "CFBundleDisplayName") : nullptr)
      name = *display;
    else if (const std::string* bundleName =
                 bundle ? stringValue(*bundle, "CFBundleName") : nullptr)
      name = *bundleName;
    else
      name = withoutExtension(entry.name);
    list.push_back(InstalledApplication{std::move(id), std::move(name), entry.path, {}});
  }

  void scanRoot(const std::string& root) {
    // A root that cannot be listed, such as a home Applications folder that does not exist, is
    // skipped without a message.
    auto entries = files.contentsOfFolder(root, true);
    if (!entries) return;
    for (const auto& entry : *entries) {
      if (!shouldIndex(entry.name)) continue;
      if (isApplicationBundle(entry.name)) {
        add(entry);
        continue;
      }
      // An entry whose directory status is unknown is treated as a plain file and not looked into.
      if (!entry.isDirectory.value_or(false)) continue;
      // One level down, and no deeper.
      auto children = files.contentsOfFolder(entry.path, false);
      if (!children) continue;
      for (const auto& child : *children)
        if (shouldIndex(child.name) && isApplicationBundle(child.name)) add(child);
    }
  }
};

}  // namespace

std::vector<std::string> BundleDirectory::defaultRoots() const {
  auto* files = services().fileSystem;
  std::string home = files ? files->homeDirectory() : std::string();
  // The trailing slash is dropped so that "/Users/x/" and "/Users/x" both give
  // "/Users/x/Applications". The size check leaves a home of "/" as it is.
  if (home.size() > 1 && home.back() == '/') home.pop_back();
  return {"/Applications",
          "/Applications/Utilities",
          "/System/Applications",
          "/System/Applications/Utilities",
          "/System/Library/CoreServices/Applications",
          home + "/Applications"};
}

std::vector<InstalledApplication> BundleDirectory::applications(
    const std::vector<std::string>& roots) const {
  auto* files = services().fileSystem;
  // With no file system service there is nothing to list, so the result is empty rather than an
  // error.
  if (!files) return {};
  Scan scan{*files, {}, {}};
  for (const auto& root : roots) scan.scanRoot(root);
  return std::move(scan.list);
}

Image BundleDirectory::icon(const InstalledApplication& app) const {
  auto* workspace = services().workspace;
  auto* files = services().fileSystem;
  if (!workspace) return {};
  // Without a file system service the path is passed on as stored, with any symlinks in it left
  // unresolved.
  return workspace->iconForFile(files ? files->resolvingSymlinks(app.path) : app.path);
}

}  // namespace orlune::platform
