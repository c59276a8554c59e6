/*
 * Builds the launcher's rows for each mode and keeps the query, rows, selection and mode
 * observables in step. In main mode an empty query lists the recents followed by the actions not
 * among them, and any other query lists the ranked candidates and then the web and file search
 * fallback rows. Clipboard mode lists the clipboard store's matches, while file search mode shows
 * a status row until the provider's results arrive. Callbacks that may run later reach the engine
 * only through a weak pointer to Alive, so once the destructor has run they do nothing. The
 * recents are kept in the defaults, most recent first, capped at maxRecents.
 */
#include "launcher/launcher_engine.h"

#include <algorithm>
#include <unordered_set>

#include "app/defaults.h"
#include "clipboard/clipboard_history_store.h"
#include "launcher/app_catalog.h"
#include "launcher/file_intent.h"
#include "platform/defaults.h"
#include "platform/dispatch.h"
#include "platform/notifications.h"
#include "platform/services.h"
#include "platform/text.h"
#include "platform/text_clusters.h"
#include "platform/uuid.h"
#include "platform/value.h"
#include "snippets/snippet_store.h"

namespace orlune::launcher {

// The engine holds the only lasting strong reference; deferred callbacks hold weak ones and skip
// their work once the destructor has reset it.
struct LauncherEngine::Alive {
  LauncherEngine* engine;
};

namespace {

constexpr std::string_view recentsKey = settings::keys::launcherRecentApps.key;

// The rest of s after prefix, when s starts with it.
std::optional<std::string_view> dropFirstIfHasPrefix(std::string_view s, std::string_view prefix) {
  if (s.substr(0, prefix.size()) != prefix) return std::nullopt;
  return s.substr(prefix.size());
}

// Gives 0 for no rows so the clamp's upper bound is never below its lower bound; three rows give
// 2.
int lastIndex(const std::vector<LauncherItem>& rows) {
  return rows.empty() ? 0 : static_cast<int>(rows.size()) - 1;
}

}  // namespace

LauncherEngine::LauncherEngine(AppCatalog& catalog, clipboard::ClipboardHistoryStore& clipboard,
                               snippets::SnippetStore& snippetStore)
    : catalog_(catalog),
      clipboard_(clipboard),
      snippetStore_(snippetStore),
      alive_(std::make_shared<Alive>(Alive{this})) {
  // Read before the first update so the first empty-query list already holds the recents.
  readRecents();
  std::weak_ptr<Alive> weak = alive_;

  // Equal consecutive values are dropped; the current value is delivered at once.
  bag_.push_back(query.subscribe([this](const std::string& q) {
    if (q == lastDeliveredQuery_) return;
    lastDeliveredQuery_ = q;
    updateResults(q);
  }));
  // An empty query at construction equals the empty lastDeliveredQuery_, so the subscription skips
  // it, and the first rows are computed on the next line regardless.
  lastDeliveredQuery_ = query.get();
  updateResults(query.get());

  // Clipboard changes are applied later on the main queue and only in clipboard mode, with the
  // selection clamped rather than reset so the highlight stays where it can.
  bag_.push_back(clipboard_.entries.subscribe([weak](const auto&) {
    platform::dispatch().async([weak] {
      auto alive = weak.lock();
      if (!alive || alive->engine->mode.get() != LauncherMode::clipboardHistory) return;
      LauncherEngine& e = *alive->engine;
      e.results = e.matches(e.query.get());
      e.selection = std::min(e.selection.get(), lastIndex(e.results.get()));
    });
  }));
  // Prepared names stay until the library changes.
  bag_.push_back(snippetStore_.snippets.subscribe([this](const auto&) { candidatesStale_ = true; }));
  // An import replaces the stored recents; the next recording must not write the old
  // list over them.
  bag_.push_back(platform::notifications().addObserver(
      std::string(settings::orluneSettingsImported), nullptr,
      platform::NotificationCenter::Delivery::mainQueue, [weak](const platform::Notification&) {
        if (auto alive = weak.lock()) alive->engine->readRecents();
      }));
}

LauncherEngine::~LauncherEngine() {
  // Subscriptions go first, so none of them can reach the engine while it is destroyed, then
  // Alive, so queued tasks find nothing.
  bag_.clear();
  alive_.reset();
}

void LauncherEngine::readRecents() {
  // A missing value gives no recents; the ranking gets the same list for its boosts.
  recentIDs_ = platform::defaults().stringArray(recentsKey).value_or(std::vector<std::string>{});
  ranking_.setRecents(recentIDs_);
}

void LauncherEngine::updateResults(const std::string& q) {
  if (mode.get() == LauncherMode::fileSearch) {
    std::string trimmed = platform::text::trimmed(q);
    if (!trimmed.empty()) {
      isSearchingFiles = true;
      results = std::vector<LauncherItem>{LauncherItem::fileSearchStatus(std::string(searchingFilesText))};
      selection = 0;
      std::weak_ptr<Alive> weak = alive_;
      fileSearch_.search(trimmed, fileSearchLimit, [weak](std::vector<FileSearchResult> found) {
        auto alive = weak.lock();
        // The provider drops stale searches; this check also drops results that arrive after the
        // mode was left.
        if (!alive || alive->engine->mode.get() != LauncherMode::fileSearch) return;
        LauncherEngine& e = *alive->engine;
        e.isSearchingFiles = false;
        std::vector<LauncherItem> rows;
        rows.reserve(found.size());
        for (auto& result : found) rows.push_back(LauncherItem::file(std::move(result)));
        // No results become a status row, so the list is never empty.
        if (rows.empty()) rows.push_back(LauncherItem::fileSearchStatus(std::string(noFileResultsText)));
        e.results = std::move(rows);
        e.selection = 0;
      });
      return;
    }
    // An empty query in file mode stops any search still running and shows the prompt.
    fileSearch_.cancel();
    isSearchingFiles = false;
    results = std::vector<LauncherItem>{LauncherItem::fileSearchStatus(std::string(fileSearchPromptText))};
    selection = 0;
    return;
  }
  isSearchingFiles = false;
  fileSearch_.cancel();
  results = matches(q);
  selection = 0;
}

std::vector<LauncherItem> LauncherEngine::matches(const std::string& q) {
  switch (mode.get()) {
    case LauncherMode::main: return mainMatches(q);
    case LauncherMode::clipboardHistory: return clipboardMatches(q);
    // File rows arrive only through updateResults' completion.
    case LauncherMode::fileSearch: return {};
  }
  return {};
}

std::vector<LauncherItem> LauncherEngine::mainMatches(const std::string& q) {
  // Only spaces and tabs are trimmed here; file mode trims with platform::text::trimmed.
  std::string trimmed = platform::text::trimmedSpacesAndTabs(q);
  if (!trimmed.empty()) return rankedMainItems(trimmed);
  std::vector<LauncherItem> rows = recentItems();
  std::unordered_set<std::string> listed;
  for (const auto& row : rows) listed.insert(row.id());
  // Recents [app, action X] are followed by every action but X.
  for (LauncherAction action : LauncherAction::allCases) {
    auto row = LauncherItem::action(action);
    if (!listed.contains(row.id())) rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<LauncherItem> LauncherEngine::clipboardMatches(const std::string& q) const {
  std::vector<LauncherItem> rows;
  for (auto& entry : clipboard_.search(q)) rows.push_back(LauncherItem::clipboardEntry(std::move(entry)));
  return rows;
}

std::vector<LauncherItem> LauncherEngine::recentItems() const {
  const bool screenshotsEnabled = settings::screenshotActionsEnabled();
  // Each stored id is restored by its prefix; disabled window commands, screenshot actions while
  // they are off, and unknown ids give nothing, so an application no longer installed drops out. A
  // prefixed id whose rest fails to parse falls through to the later checks and the application
  // match.
  auto restore = [&](std::string_view id) -> std::optional<LauncherItem> {
    if (auto rest = dropFirstIfHasPrefix(id, "window:")) {
      if (auto command = windows::WindowCommand::fromRawValue(*rest)) {
        if (!command->isEnabled()) return std::nullopt;
        return LauncherItem::command(*command);
      }
    }
    if (auto rest = dropFirstIfHasPrefix(id, "action:")) {
      if (auto action = LauncherAction::fromRawValue(*rest)) return LauncherItem::action(*action);
    }
    if (auto rest = dropFirstIfHasPrefix(id, "snippet:")) {
      if (auto uuid = platform::Uuid::parse(*rest)) {
        for (const auto& snippet : snippetStore_.snippets.get())
          if (snippet.id() == *uuid) return LauncherItem::snippet(snippet);
      }
    }
    if (auto rest = dropFirstIfHasPrefix(id, "screenshot:")) {
      if (auto command = screenshot::ScreenshotCommand::fromRawValue(*rest)) {
        if (!screenshotsEnabled) return std::nullopt;
        return LauncherItem::screenshot(*command);
      }
    }
    // An id starting with "web:" never comes back as a row.
    if (dropFirstIfHasPrefix(id, "web:")) return std::nullopt;
    for (const auto& app : catalog_.apps())
      if (app.id == id) return LauncherItem::app(app);
    return std::nullopt;
  };

  std::vector<LauncherItem> rows;
  // A stored list may name one row twice: it is listed once, where it comes first.
  std::unordered_set<std::string> listed;
  // Stored order is kept, which puts the last recorded row first.
  for (const auto& id : recentIDs_) {
    auto row = restore(id);
    if (row && listed.insert(row->id()).second) rows.push_back(std::move(*row));
  }
  return rows;
}

std::vector<LauncherItem> LauncherEngine::mainSearchCandidates() const {
  // Every command and screenshot action: which of them count is read at each ranking.
  std::vector<LauncherItem> rows;
  // The 40 only sizes the reservation; more rows still fit.
  rows.reserve(catalog_.apps().size() + 40 + snippetStore_.snippets->size());
  for (const auto& app : catalog_.apps()) rows.push_back(LauncherItem::app(app));
  for (auto command : windows::WindowCommand::allCases()) rows.push_back(LauncherItem::command(command));
  for (LauncherAction action : LauncherAction::allCases) rows.push_back(LauncherItem::action(action));
  for (const auto& snippet : snippetStore_.snippets.get()) rows.push_back(LauncherItem::snippet(snippet));
  for (auto command : screenshot::ScreenshotCommand::allCases())
    rows.push_back(LauncherItem::screenshot(command));
  return rows;
}

void LauncherEngine::refreshCandidates() {
  // candidatesStale_ starts true, so the first ranking builds the candidates even when the
  // revision is still 0.
  if (!candidatesStale_ && preparedCatalogRevision_ == catalog_.revision()) return;
  ranking_.setCandidates(mainSearchCandidates());
  preparedCatalogRevision_ = catalog_.revision();
  candidatesStale_ = false;
}

std::vector<LauncherItem> LauncherEngine::rankedMainItems(std::string_view q) {
  refreshCandidates();
  std::vector<LauncherItem> rows = ranking_.rankedItems(q);
  for (auto& row : searchFallbackItems(std::string(q))) rows.push_back(std::move(row));
  return rows;
}

int LauncherEngine::recentBoost(const LauncherItem& item) const {
  return LauncherRanking::recentBoost(item.id(), recentIDs_);
}

std::vector<LauncherItem> LauncherEngine::searchFallbackItems(const std::string& q) {
  // A query such as "notes.md" puts file search first; "example.com" keeps web search first.
  if (prefersFileSearchFallback(q)) return {LauncherItem::fileSearch(q), LauncherItem::webSearch(q)};
  return {LauncherItem::webSearch(q), LauncherItem::fileSearch(q)};
}

bool LauncherEngine::prefersFileSearchFallback(std::string_view q) {
  return file_intent::prefersFileSearchFallback(q);
}

void LauncherEngine::prepareForShow() {
  // A reload that changes the list raises the revision, so the next ranking prepares the
  // candidates again.
  catalog_.reload();
  fileSearch_.cancel();
  // Set before the query so a subscription run on the next line computes main-mode rows.
  mode = LauncherMode::main;
  // The query subscription runs only when the query was not empty already, so the rows
  // are recomputed here.
  query = std::string();
  selection = 0;
  results = matches(std::string());
  // Reading and writing back raises the token by one, which the field takes as a show.
  revealToken = revealToken.get() + 1;
}

void LauncherEngine::enterClipboardHistory() {
  mode = LauncherMode::clipboardHistory;
  query = std::string();
  results = matches(std::string());
  selection = 0;
  revealToken = revealToken.get() + 1;
}

void LauncherEngine::enterFileSearch(const std::string& q) {
  mode = LauncherMode::fileSearch;
  fileSearch_.cancel();
  // The cloud-drive listing starts before the first search runs.
  FileSearchProvider::primeICloudDriveAccess();
  query = q;
  results = std::vector<LauncherItem>{};
  selection = 0;
  revealToken = revealToken.get() + 1;
  // Runs the search or shows the prompt even when q matched the last delivered query and the
  // subscription skipped it.
  updateResults(q);
}

void LauncherEngine::exitSubmode() {
  fileSearch_.cancel();
  isSearchingFiles = false;
  mode = LauncherMode::main;
  query = std::string();
  results = matches(std::string());
  selection = 0;
  revealToken = revealToken.get() + 1;
}

std::optional<LauncherItem> LauncherEngine::selectedItem() const {
  const auto& rows = results.get();
  int at = selection.get();
  // Views write the selection too, so it is bounds-checked before indexing.
  if (at < 0 || at >= static_cast<int>(rows.size())) return std::nullopt;
  return rows[static_cast<std::size_t>(at)];
}

void LauncherEngine::moveSelection(int delta) {
  const auto& rows = results.get();
  if (rows.empty()) return;
  // With 5 rows, selection 3 and delta 4 give 4; with delta -9 they give 0.
  selection = std::clamp(selection.get() + delta, 0, lastIndex(rows));
}

void LauncherEngine::selectFirstResult() {
  if (!results->empty()) selection = 0;
}

void LauncherEngine::selectLastResult() {
  if (!results->empty()) selection = lastIndex(results.get());
}

void LauncherEngine::recordRecent(const LauncherItem& item) {
  std::string id = item.id();
  // Erasing first keeps each id once: recording b in [a, b, c] gives [b, a, c], and a ninth id
  // drops the oldest.
  std::erase(recentIDs_, id);
  recentIDs_.insert(recentIDs_.begin(), id);
  if (recentIDs_.size() > maxRecents) recentIDs_.resize(maxRecents);
  // Stored at once, and the ranking gets the new order for its boosts.
  platform::defaults().set(recentsKey, platform::stringArrayValue(recentIDs_));
  ranking_.setRecents(recentIDs_);
}

}  // namespace orlune::launcher
