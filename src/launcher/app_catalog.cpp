/*
 * Keeps the list of launchable applications found under a set of search roots, sorted by a
 * case-insensitive key. A revision counter changes only when the list's contents change. Scoring
 * and subsequence checks are static helpers that wrap the name-matching functions on prepared or
 * clustered text.
 */
#include "launcher/app_catalog.h"

#include <algorithm>

#include "launcher/name_matching.h"
#include "platform/application_directory.h"
#include "platform/services.h"
#include "platform/text_clusters.h"

namespace orlune::launcher {

// Without an application directory service there are no default roots.
std::vector<std::string> AppCatalog::defaultSearchRoots() {
  auto* directory = platform::services().applicationDirectory;
  return directory ? directory->defaultRoots() : std::vector<std::string>();
}

AppCatalog::AppCatalog() : AppCatalog(defaultSearchRoots()) {}

AppCatalog::AppCatalog(std::vector<std::string> searchRoots)
    : searchRoots_(std::move(searchRoots)) {
  // The constructor scans at once, so a new catalog is filled before first use.
  reload();
}

void AppCatalog::reload() {
  auto* directory = platform::services().applicationDirectory;
  // With no directory service the list empties, and the revision moves only if it held entries
  // before.
  if (!directory) {
    if (!apps_.empty()) ++revision_;
    apps_.clear();
    return;
  }
  std::vector<LaunchableApp> found;
  for (auto& app : directory->applications(searchRoots_))
    found.push_back(LaunchableApp{std::move(app.id), std::move(app.name), std::move(app.path)});

  // Sort keys once per entry rather than a collation per comparison.
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(found.size());
  for (std::size_t i = 0; i < found.size(); ++i)
    keys.emplace_back(platform::text::caseInsensitiveSortKey(found[i].name), i);
  // The stable sort keeps the directory's order for names whose keys are equal, so repeated scans
  // of unchanged folders compare equal below.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<LaunchableApp> sorted;
  sorted.reserve(found.size());
  for (const auto& [key, index] : keys) sorted.push_back(std::move(found[index]));
  // A scan that found what the last one did leaves the prepared forms of the list valid.
  if (sorted == apps_) return;
  apps_ = std::move(sorted);
  ++revision_;
}

// Both strings are prepared afresh on every call; nothing is cached between calls.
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
