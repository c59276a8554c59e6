/*
 * Scores the prepared candidates against a query and orders the best of them. setCandidates() does
 * the per-candidate work once: it prepares names, builds sort keys, normalizes ids and looks up
 * boosts in the recents last set. setRecents() refreshes only the boosts. rank() filters by the
 * live enabled state, scores each name and partially sorts the reused match buffer, which
 * rankedItems() and rankedMatches() read back up to the returned count.
 */
#include "launcher/launcher_ranking.h"

#include <algorithm>
#include <array>

#include "app/caffeine_controller.h"
#include "app/defaults.h"
#include "platform/text.h"
#include "platform/text_clusters.h"

namespace orlune::launcher {
namespace {

constexpr std::string_view caffeinatedTitle = "Decaffeinate";

bool isCaffeineAction(const LauncherItem& item) {
  const LauncherAction* action = item.actionValue();
  return action && *action == LauncherAction::caffeine;
}

}  // namespace

void LauncherRanking::setCandidates(std::vector<LauncherItem> items) {
  candidates_.clear();
  candidates_.reserve(items.size());
  for (auto& item : items) {
    // Name and id are read before the item is moved into the candidate.
    std::string name = item.name();
    std::string id = item.id();
    Candidate c(std::move(item));
    c.name = PreparedName(name, true);
    c.sortKey = platform::text::caseInsensitiveSortKey(name);
    // Ids are compared in NFC, so two ids that differ only in composed or decomposed characters
    // compare equal in the tie-break.
    c.canonicalID = platform::text::nfc(id);
    c.isSnippet = c.item.kind() == LauncherItem::Kind::snippet;
    // item.name() gave the title for the state at setup time. Both titles are fixed here, so
    // rank() can choose one without asking for the title again.
    if (isCaffeineAction(c.item)) {
      // Keep-awake's name follows its state at each ranking; both forms are ready.
      c.name = PreparedName("Caffeinate", true);
      c.sortKey = platform::text::caseInsensitiveSortKey("Caffeinate");
      c.altName = PreparedName(caffeinatedTitle, true);
      c.altSortKey = platform::text::caseInsensitiveSortKey(caffeinatedTitle);
    }
    c.boost = recentBoost(id, recentIDs_);
    candidates_.push_back(std::move(c));
  }
  // Reserving room for every candidate means rank() never grows the buffer while it pushes
  // matches.
  matches_.reserve(candidates_.size());
}

void LauncherRanking::setRecents(const std::vector<std::string>& recentIDs) {
  recentIDs_ = recentIDs;
  // Only the boosts change; names and sort keys stay as they were prepared.
  for (auto& c : candidates_) c.boost = recentBoost(c.item.id(), recentIDs_);
}

// The first occurrence counts: the front of the list gets 80, the second 70, the eighth 10, and
// the ninth onward 0.
int LauncherRanking::recentBoost(const std::string& id, const std::vector<std::string>& recentIDs) {
  auto it = std::find(recentIDs.begin(), recentIDs.end(), id);
  if (it == recentIDs.end()) return 0;
  auto position = static_cast<int>(it - recentIDs.begin());
  return std::max(0, 80 - 10 * position);
}

// The order is higher total, then higher base score, so of two equal totals the better textual
// match beats recency. Then snippets come ahead of other kinds, followed by the shown name's sort
// key, the normalized id and finally the candidate index.
bool LauncherRanking::before(const Match& a, const Match& b) const {
  if (a.total != b.total) return a.total > b.total;
  if (a.base != b.base) return a.base > b.base;
  const Candidate& ca = candidates_[a.index];
  const Candidate& cb = candidates_[b.index];
  if (ca.isSnippet != cb.isSnippet) return ca.isSnippet;
  const std::string& ka = a.useAlt ? ca.altSortKey : ca.sortKey;
  const std::string& kb = b.useAlt ? cb.altSortKey : cb.sortKey;
  if (int order = ka.compare(kb); order != 0) return order < 0;
  if (int order = ca.canonicalID.compare(cb.canonicalID); order != 0) return order < 0;
  // What the stable sort keeps: candidate order.
  return a.index < b.index;
}

std::size_t LauncherRanking::rank(std::string_view query) {
  PreparedName prepared(query, true);
  // Read live at each ranking, as the rows would read them.
  const bool screenshotsEnabled = settings::screenshotActionsEnabled();
  const bool caffeinated = app::CaffeineController::shared().isCaffeinated();
  // Indexed by each command's value, so it holds one flag per window command. A command whose flag
  // is false is skipped before scoring.
  std::array<bool, windows::WindowCommand::count> commandEnabled{};
  for (auto command : windows::WindowCommand::allCases())
    commandEnabled[static_cast<std::size_t>(command.value())] = command.isEnabled();

  matches_.clear();
  for (std::uint32_t i = 0; i < candidates_.size(); ++i) {
    const Candidate& c = candidates_[i];
    switch (c.item.kind()) {
      case LauncherItem::Kind::command:
        if (!commandEnabled[static_cast<std::size_t>(c.item.commandValue()->value())]) continue;
        break;
      case LauncherItem::Kind::screenshot:
        if (!screenshotsEnabled) continue;
        break;
      default:
        break;
    }
    // Only the keep-awake candidate has an alternate name, so the live state switches that row's
    // scored name and sort key and no other.
    const bool useAlt = caffeinated && c.altName;
    auto score = scoreName(useAlt ? *c.altName : c.name, prepared);
    // A name the query does not match gives no score and no row.
    if (!score) continue;
    matches_.push_back(Match{*score, *score + c.boost, i, useAlt});
  }

  // partial_sort orders only the first kept matches; the rest are left in unspecified order and
  // are never read.
  std::size_t kept = std::min(resultLimit, matches_.size());
  std::partial_sort(matches_.begin(), matches_.begin() + static_cast<std::ptrdiff_t>(kept),
                    matches_.end(), [this](const Match& a, const Match& b) { return before(a, b); });
  return kept;
}

std::vector<LauncherItem> LauncherRanking::rankedItems(std::string_view query) {
  std::size_t kept = rank(query);
  std::vector<LauncherItem> rows;
  rows.reserve(kept + 2);
  for (std::size_t i = 0; i < kept; ++i) rows.push_back(candidates_[matches_[i].index].item);
  return rows;
}

std::vector<LauncherRanking::Ranked> LauncherRanking::rankedMatches(std::string_view query) {
  std::size_t kept = rank(query);
  std::vector<Ranked> rows;
  for (std::size_t i = 0; i < kept; ++i) {
    const Match& m = matches_[i];
    // The boost is recovered as total minus base.
    rows.push_back(Ranked{candidates_[m.index].item, m.base, m.total - m.base});
  }
  return rows;
}

}  // namespace orlune::launcher
