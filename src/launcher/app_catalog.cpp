#include "launcher/app_catalog.h"

#include <algorithm>
#include <unordered_set>

#include "launcher/name_matching.h"
#include "platform/file_system.h"
#include "platform/services.h"
#include "platform/text_clusters.h"

namespace orlune::launcher {
namespace {

// A folder entry is looked at only when its name does not begin with ".".
bool shouldIndex(const std::string& name) { return !name.empty() && name.front() != '.'; }

// The extension as a path's last component carries it: after the last ".", unless that
// is the first character.
std::string_view pathExtension(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

bool isApplicationBundle(const std::string& name) { return pathExtension(name) == "app"; }

std::string withoutExtension(std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(name);
  return std::string(name.substr(0, dot));
}

const std::string* stringValue(const platform::Bundle& bundle, std::string_view key) {
  const platform::Value* v = bundle.infoValue(key);
  return v ? v->get<std::string>() : nullptr;
}

struct Scan {
  const platform::FileSystem& files;
  std::vector<LaunchableApp> list;
  std::unordered_set<std::string> seen;

  void add(const platform::FolderEntry& entry) {
    auto bundle = files.bundle(entry.path);
    std::optional<std::string> identifier = bundle ? bundle->identifier() : std::nullopt;
    std::string id = identifier ? *identifier : entry.path;
    // The first copy found wins.
    if (!seen.insert(id).second) return;
    std::string name;
    if (const std::string* display = bundle ? stringValue(*bundle, "CFBundleDisplayName") : nullptr)
      name = *display;
    else if (const std::string* bundleName = bundle ? stringValue(*bundle, "CFBundleName") : nullptr)
      name = *bundleName;
    else
      name = withoutExtension(entry.name);
    list.push_back(LaunchableApp{std::move(id), std::move(name), entry.path});
  }

  void scanRoot(const std::string& root) {
    auto entries = files.contentsOfFolder(root, true);
    if (!entries) return;
    for (const auto& entry : *entries) {
      if (!shouldIndex(entry.name)) continue;
      if (isApplicationBundle(entry.name)) {
        add(entry);
        continue;
      }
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

std::vector<std::string> AppCatalog::defaultSearchRoots() {
  auto* files = platform::services().fileSystem;
  std::string home = files ? files->homeDirectory() : std::string();
  if (home.size() > 1 && home.back() == '/') home.pop_back();
  return {"/Applications",
          "/Applications/Utilities",
          "/System/Applications",
          "/System/Applications/Utilities",
          "/System/Library/CoreServices/Applications",
          home + "/Applications"};
}

AppCatalog::AppCatalog() : AppCatalog(defaultSearchRoots()) {}

AppCatalog::AppCatalog(std::vector<std::string> searchRoots)
    : searchRoots_(std::move(searchRoots)) {
  reload();
}

void AppCatalog::reload() {
  auto* files = platform::services().fileSystem;
  if (!files) {
    if (!apps_.empty()) ++revision_;
    apps_.clear();
    return;
  }
  Scan scan{*files, {}, {}};
  for (const auto& root : searchRoots_) scan.scanRoot(root);

  // Sort keys once per entry rather than a collation per comparison.
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(scan.list.size());
  for (std::size_t i = 0; i < scan.list.size(); ++i)
    keys.emplace_back(platform::text::caseInsensitiveSortKey(scan.list[i].name), i);
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<LaunchableApp> sorted;
  sorted.reserve(scan.list.size());
  for (const auto& [key, index] : keys) sorted.push_back(std::move(scan.list[index]));
  // A scan that found what the last one did leaves the prepared forms of the list valid.
  if (sorted == apps_) return;
  apps_ = std::move(sorted);
  ++revision_;
}

std::optional<int> AppCatalog::score(std::string_view name, std::string_view query) {
  return scoreName(PreparedName(name), PreparedName(query));
}

std::optional<int> AppCatalog::scoreExactCharacters(std::string_view name, std::string_view query) {
  return launcher::scoreExactCharacters(PreparedName(name), PreparedName(query));
}

bool AppCatalog::isSubsequence(std::string_view needle, std::string_view haystack) {
  return launcher::isSubsequence(platform::text::ClusteredText(needle),
                                 platform::text::ClusteredText(haystack));
}

}  // namespace orlune::launcher
