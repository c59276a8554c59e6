#pragma once
// The launcher's model: the query, the rows on show, the highlighted row, the mode and
// whether a file search runs, published to the launcher's views and controller. Rows
// are recomputed on every change of the query. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/file_search_provider.h"
#include "launcher/launcher_item.h"
#include "launcher/launcher_ranking.h"
#include "platform/observable.h"
#include "platform/subscription.h"

namespace orlune::clipboard {
class ClipboardHistoryStore;
}
namespace orlune::snippets {
class SnippetStore;
}

namespace orlune::launcher {

class AppCatalog;

class LauncherEngine {
 public:
  static constexpr std::size_t maxRecents = 8;
  static constexpr std::size_t fileSearchLimit = 40;
  static constexpr std::string_view searchingFilesText = "Searching files...";
  static constexpr std::string_view fileSearchPromptText =
      "Type to search filenames and indexed file contents";
  static constexpr std::string_view noFileResultsText = "No Spotlight results found";

  LauncherEngine(AppCatalog& catalog, clipboard::ClipboardHistoryStore& clipboard,
                 snippets::SnippetStore& snippetStore);
  ~LauncherEngine();
  LauncherEngine(const LauncherEngine&) = delete;
  LauncherEngine& operator=(const LauncherEngine&) = delete;

  // The search field writes it on every edit.
  platform::Observable<std::string> query;
  platform::Observable<std::vector<LauncherItem>> results;
  // The views also write it on hover and click.
  platform::Observable<int> selection{0};
  // Bumped on every show and every change of mode: the field takes the focus again.
  platform::Observable<int> revealToken{0};
  platform::Observable<LauncherMode> mode{LauncherMode::main};
  platform::Observable<bool> isSearchingFiles{false};

  AppCatalog& catalog() { return catalog_; }
  clipboard::ClipboardHistoryStore& clipboard() { return clipboard_; }
  snippets::SnippetStore& snippetStore() { return snippetStore_; }
  const std::vector<std::string>& recentIDs() const { return recentIDs_; }

  // Each show of the panel: rescans the applications and resets to the main list.
  void prepareForShow();
  void enterClipboardHistory();
  void enterFileSearch(const std::string& query);
  void exitSubmode();

  std::optional<LauncherItem> selectedItem() const;
  void moveSelection(int delta);
  void selectFirstResult();
  void selectLastResult();

  // Moves the row's identifier to the front of the recents and stores them.
  void recordRecent(const LauncherItem& item);

  // The ranking: at most 16 candidates for a trimmed, non-empty query, then the two
  // fallback rows.
  std::vector<LauncherItem> rankedMainItems(std::string_view query);
  int recentBoost(const LauncherItem& item) const;
  static std::vector<LauncherItem> searchFallbackItems(const std::string& query);
  static bool prefersFileSearchFallback(std::string_view query);

 private:
  struct Alive;

  void updateResults(const std::string& q);
  std::vector<LauncherItem> matches(const std::string& q);
  std::vector<LauncherItem> mainMatches(const std::string& q);
  std::vector<LauncherItem> clipboardMatches(const std::string& q) const;
  std::vector<LauncherItem> recentItems() const;
  std::vector<LauncherItem> mainSearchCandidates() const;
  void readRecents();
  // Prepares the candidates again when the applications or the snippets changed.
  void refreshCandidates();

  AppCatalog& catalog_;
  clipboard::ClipboardHistoryStore& clipboard_;
  snippets::SnippetStore& snippetStore_;
  FileSearchProvider fileSearch_;
  LauncherRanking ranking_;
  std::vector<std::string> recentIDs_;
  std::string lastDeliveredQuery_;
  std::uint64_t preparedCatalogRevision_ = 0;
  bool candidatesStale_ = true;
  std::shared_ptr<Alive> alive_;
  std::vector<platform::Subscription> bag_;
};

}  // namespace orlune::launcher
