#pragma once
// The installed applications the launcher offers, as the platform's application
// directory finds them under its roots (bundles on the simulated desktop, desktop entries
// on Linux), one per identifier, sorted by name. Also hosts the scoring of names against
// a query.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/launcher_types.h"

namespace orlune::launcher {

class AppCatalog {
 public:
  // The application directory's roots, in the order that decides which copy of an
  // application wins; none without a directory.
  static std::vector<std::string> defaultSearchRoots();

  // Scans the default roots at once.
  AppCatalog();
  // Scans these roots at once.
  explicit AppCatalog(std::vector<std::string> searchRoots);
  AppCatalog(const AppCatalog&) = delete;
  AppCatalog& operator=(const AppCatalog&) = delete;

  // Rescans every root and replaces the list. Main thread.
  void reload();

  const std::vector<LaunchableApp>& apps() const { return apps_; }
  const std::vector<std::string>& searchRoots() const { return searchRoots_; }
  // Counts the scans that changed the list, so holders of prepared forms of the list
  // know when to prepare them again.
  std::uint64_t revision() const { return revision_; }

  // Both arguments already lower-cased. The score table, retried without full stops
  // when neither matched as typed.
  static std::optional<int> score(std::string_view name, std::string_view query);
  static std::optional<int> scoreExactCharacters(std::string_view name, std::string_view query);
  static bool isSubsequence(std::string_view needle, std::string_view haystack);

 private:
  std::vector<LaunchableApp> apps_;
  std::vector<std::string> searchRoots_;
  std::uint64_t revision_ = 0;
};

}  // namespace orlune::launcher
