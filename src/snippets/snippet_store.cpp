/*
 * Keeps the process's one snippet library as an observable SnippetList and applies each change
 * twice: at once to the published list, and as a Change closure that persist replays by id on the
 * stored library, including a library that another writer saved meanwhile. Titles, and shortcuts
 * that are not empty, must be unique in their canonical forms. Uniqueness checks read Canonicals
 * multimaps, which are rebuilt whenever indexed_ is not the published list, and which reindex or
 * direct updates of indexed_ keep in step with single changes. The constructor loads the library
 * and registers a merge callback that replays pending changes on another writer's library.
 */
#include "snippets/snippet_store.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "platform/defaults.h"
#include "platform/services.h"
#include "platform/text.h"
#include "snippets/snippet_json.h"

namespace orlune::snippets {
namespace {

// Shortcuts are cut to this many grapheme clusters.
constexpr std::size_t maximumShortcutLength = 32;  // the expander's longest word

// A function-local slot, so that resetShared can drop the store and shared can make a new one over
// the defaults installed at that time.
std::unique_ptr<SnippetStore>& sharedSlot() {
  static std::unique_ptr<SnippetStore> store;
  return store;
}

}  // namespace

SnippetStore& SnippetStore::shared() {
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_unique<SnippetStore>(platform::defaults());
  return *slot;
}

void SnippetStore::resetShared() {
  sharedSlot().reset();
}

SnippetStore::SnippetStore(platform::UserDefaults& defaults) : defaults_(defaults) {
  load();
  // The shared store may outlive the defaults (it goes at exit): it never reaches them
  // from its destructor, and a merge after it went takes the other writer's library.
  defaults_.setMerge(defaultsKey, [this, alive = std::weak_ptr<bool>(alive_)](
                                      const std::optional<platform::Value>& theirs,
                                      std::uint64_t saved) -> platform::UserDefaults::Merged {
    // Once the store is gone, the other writer's value is passed back unchanged and nothing is
    // replayed.
    if (alive.expired()) return {theirs, false, false};
    return mergeReloaded(theirs, saved);
  });
}

SnippetStore::~SnippetStore() = default;

// ---- Rules

std::string SnippetStore::sanitizedShortcut(std::string_view shortcut) {
  // Characters are filtered by code point before graphemes are counted. For example, " a-b c! "
  // trims to "a-b c!", then the space and "!" are dropped, leaving "a-bc".
  std::u32string kept;
  for (char32_t c : platform::text::toUtf32(platform::text::trimmed(shortcut)))
    if (c == U'-' || c == U'_' || platform::text::isAlphanumeric(c)) kept.push_back(c);
  std::string result;
  auto characters = platform::text::graphemes(platform::text::toUtf8(kept));
  // The limit counts grapheme clusters, not bytes, so a 40-letter shortcut keeps its first 32
  // letters.
  for (std::size_t i = 0; i < characters.size() && i < maximumShortcutLength; ++i)
    result += characters[i];
  return result;
}

std::string SnippetStore::canonicalTitle(std::string_view title) {
  return platform::text::foldedCaseAndDiacritics(platform::text::trimmed(title));
}

// True when any block is not text (an image) or holds text that is not blank. Empty content is
// false.
bool SnippetStore::hasContent(const SnippetContent& content) {
  return std::ranges::any_of(content, [](const SnippetContentBlock& block) {
    auto text = block.textValue();
    return !text || !platform::text::trimmed(*text).empty();
  });
}

const SnippetStore::Canonicals& SnippetStore::canonicals() const {
  // The comparison is by identity, not equality. Any publication that does not move indexed_ along
  // forces a full rebuild on the next check.
  if (!indexed_.isSameList(snippets.get())) {
    canonicals_ = {};
    for (const auto& s : snippets.get()) {
      // Multimaps keep duplicates a loaded list may hold, so erasing one snippet's entry leaves
      // another snippet's claim on the same key.
      canonicals_.titles.emplace(canonicalTitle(s.title), s.id());
      if (auto shortcut = s.canonicalShortcut(); !shortcut.empty())
        canonicals_.shortcuts.emplace(std::move(shortcut), s.id());
    }
    indexed_ = snippets.get();
  }
  return canonicals_;
}

namespace {

using CanonicalMap = std::unordered_multimap<std::string, platform::Uuid>;

// Taken when any entry for the key belongs to an id other than `excluding`; a null `excluding`
// means any entry at all counts.
bool taken(const CanonicalMap& map, const std::string& canonical,
           const platform::Uuid* excluding) {
  auto [first, last] = map.equal_range(canonical);
  return std::any_of(first, last, [&](const auto& entry) {
    return !excluding || entry.second != *excluding;
  });
}

// Erases only the first entry of that id under the key.
void eraseEntry(CanonicalMap& map, const std::string& canonical, const platform::Uuid& id) {
  auto [first, last] = map.equal_range(canonical);
  for (auto it = first; it != last; ++it) {
    if (it->second == id) {
      map.erase(it);
      return;
    }
  }
}

}  // namespace

void SnippetStore::reindex(const TextSnippet* removed, const TextSnippet* added,
                           const SnippetList& list) {
  // Only canonicals that describe the list before the change can be kept in step.
  if (!indexed_.isSameList(snippets.get())) return;
  if (removed) {
    eraseEntry(canonicals_.titles, canonicalTitle(removed->title), removed->id());
    if (auto shortcut = removed->canonicalShortcut(); !shortcut.empty())
      eraseEntry(canonicals_.shortcuts, shortcut, removed->id());
  }
  if (added) {
    canonicals_.titles.emplace(canonicalTitle(added->title), added->id());
    if (auto shortcut = added->canonicalShortcut(); !shortcut.empty())
      canonicals_.shortcuts.emplace(std::move(shortcut), added->id());
  }
  // From here the canonicals describe `list`, so the caller must publish that very list to keep
  // them valid.
  indexed_ = list;
}

bool SnippetStore::titleTaken(const std::string& canonical, const platform::Uuid* excluding) const {
  return taken(canonicals().titles, canonical, excluding);
}

bool SnippetStore::shortcutTaken(const std::string& canonical,
                                 const platform::Uuid* excluding) const {
  return taken(canonicals().shortcuts, canonical, excluding);
}

bool SnippetStore::isTitleAvailable(std::string_view title,
                                    std::optional<platform::Uuid> excluding) const {
  auto canonical = canonicalTitle(title);
  // An empty canonical title is never available.
  return !canonical.empty() && !titleTaken(canonical, excluding ? &*excluding : nullptr);
}

bool SnippetStore::isShortcutAvailable(std::string_view shortcut,
                                       std::optional<platform::Uuid> excluding) const {
  auto canonical = TextSnippet::canonicalShortcut(shortcut);
  // An empty shortcut is always available, since it claims nothing.
  return canonical.empty() || !shortcutTaken(canonical, excluding ? &*excluding : nullptr);
}

// ---- Changes
// Every change makes a new list that shares all snippets but the one it touches.

void SnippetStore::add(std::string_view title, std::string_view shortcut, SnippetContent content) {
  std::string cleanTitle = platform::text::trimmed(title);
  std::string cleanShortcut = sanitizedShortcut(shortcut);
  // Invalid input returns quietly, with nothing published or persisted.
  if (cleanTitle.empty() || !hasContent(content)) return;
  if (titleTaken(canonicalTitle(cleanTitle), nullptr)) return;
  auto canonicalShortcut = TextSnippet::canonicalShortcut(cleanShortcut);
  if (!canonicalShortcut.empty() && shortcutTaken(canonicalShortcut, nullptr)) return;

  TimePoint now = currentTime();
  if (!std::isfinite(now)) return;
  const auto& current = snippets.get();
  auto list = current.inserting(current.size(),
                                TextSnippet(platform::Uuid::random(), std::move(cleanTitle),
                                            std::move(cleanShortcut), std::move(content), now, now));
  // Reindexed before publishing, while indexed_ is still the current list, so that subscribers
  // checking availability read canonicals that match the new list.
  reindex(nullptr, &list.back(), list);
  // A copy for the replay closure, because the list itself is moved into publish.
  TextSnippet added = list.back();
  publish(std::move(list));
  // On replay, nothing is done if the id is already present, meaning the addition was already
  // saved. A clash with the other writer's library gives a refusal marked as an addition.
  persist([added = std::move(added)](std::vector<TextSnippet>& l) -> std::optional<Refusal> {
    if (std::ranges::any_of(l, [&](const TextSnippet& s) { return s.id() == added.id(); }))
      return std::nullopt;
    if (auto clash = clashIn(l, added)) return Refusal{added, false, *clash};
    l.push_back(added);
    return std::nullopt;
  });
}

void SnippetStore::update(const TextSnippet& snippet, std::string_view title,
                          std::string_view shortcut, SnippetContent content) {
  std::string cleanTitle = platform::text::trimmed(title);
  std::string cleanShortcut = sanitizedShortcut(shortcut);
  if (cleanTitle.empty() || !hasContent(content)) return;
  auto found = indexOf(snippet.id());
  // An id that is not in the list changes nothing.
  if (found < 0) return;
  const auto index = static_cast<std::size_t>(found);
  const platform::Uuid id = snippet.id();  // the snippet may be of a list let go below
  const std::string newTitle = canonicalTitle(cleanTitle);
  if (titleTaken(newTitle, &id)) return;
  const std::string newShortcut = TextSnippet::canonicalShortcut(cleanShortcut);
  if (!newShortcut.empty() && shortcutTaken(newShortcut, &id)) return;
  TimePoint now = currentTime();
  if (!std::isfinite(now)) return;

  // Each field is published as it is set, as the window's bindings expect. The
  // canonicals follow each publication, so a subscriber's check never reads them all.
  TextSnippet stored = (*snippets)[index];
  const std::string oldTitle = canonicalTitle(stored.title);
  const std::string oldShortcut = stored.canonicalShortcut();
  // Each step replaces the snippet at index, rekeys the canonicals only if they described the list
  // being replaced, and publishes. An update therefore makes four publications.
  auto step = [&](auto&& rekey) {
    auto list = snippets->replacing(index, stored);
    if (indexed_.isSameList(snippets.get())) {
      rekey();
      indexed_ = list;
    }
    publish(std::move(list));
  };
  stored.title = std::move(cleanTitle);
  step([&] {
    eraseEntry(canonicals_.titles, oldTitle, id);
    canonicals_.titles.emplace(newTitle, id);
  });
  stored.shortcut = std::move(cleanShortcut);
  step([&] {
    if (!oldShortcut.empty()) eraseEntry(canonicals_.shortcuts, oldShortcut, id);
    if (!newShortcut.empty()) canonicals_.shortcuts.emplace(newShortcut, id);
  });
  stored.content = std::move(content);  // as given: the editor delivers it normalised
  step([] {});
  stored.updatedAt = now;
  step([] {});
  persist([stored](std::vector<TextSnippet>& l) -> std::optional<Refusal> {
    // Deleted by the other writer: gone, as a snippet deleted before the edit.
    auto found =
        std::ranges::find_if(l, [&](const TextSnippet& s) { return s.id() == stored.id(); });
    if (found == l.end()) return std::nullopt;
    if (auto clash = clashIn(l, stored)) return Refusal{stored, true, *clash};
    // The later of the two last-use times is kept. For example, if this edit carries 100 and the
    // stored library has 200, then 200 stays.
    const auto used = found->lastUsedAt;
    *found = stored;
    if (used && (!found->lastUsedAt || *used > *found->lastUsedAt)) found->lastUsedAt = used;
    return std::nullopt;
  });
}

void SnippetStore::deleteSnippet(const TextSnippet& snippet) {
  // The snippet may be one of the list that publishing below lets go.
  const auto id = snippet.id();
  SnippetList list = snippets.get();
  // The search is repeated after each erase, so duplicates of the id are removed too; the result
  // is published only once.
  for (auto at = list.indexOf(id); at >= 0; at = list.indexOf(id)) {
    auto next = list.erasing(static_cast<std::size_t>(at));
    if (indexed_.isSameList(list)) {
      reindex(&list[static_cast<std::size_t>(at)], nullptr, next);
    }
    list = std::move(next);
  }
  publish(std::move(list));
  persist([id](std::vector<TextSnippet>& l) -> std::optional<Refusal> {
    // The replay removes every stored snippet with that id, whether or not any was found here.
    std::erase_if(l, [&](const TextSnippet& s) { return s.id() == id; });
    return std::nullopt;
  });
}

void SnippetStore::moveSnippet(const platform::Uuid& movedId, const platform::Uuid& toId) {
  // Copies: the ids may be those of snippets in a list that publishing lets go.
  const platform::Uuid id = movedId, to = toId;
  // Moving a snippet onto itself changes nothing.
  if (id == to) return;
  auto from = indexOf(id);
  auto target = indexOf(to);
  if (from < 0 || target < 0) return;
  const auto& current = snippets.get();
  TextSnippet moved = current[static_cast<std::size_t>(from)];
  auto shortened = current.erasing(static_cast<std::size_t>(from));
  bool inStep = indexed_.isSameList(current);
  if (inStep) indexed_ = shortened;  // the same snippets: the canonicals still hold
  publish(shortened);
  // The target index from before the erase gives both drag rules. For example, in [A,B,C,D],
  // moving A onto C erases to [B,C,D] and inserts at 2, giving [B,C,A,D], after C; moving D onto B
  // gives [A,D,B,C], before B. The min handles moving A onto B in [A,B]: at is 1, which equals the
  // shortened size, giving [B,A].
  auto at = std::min<std::size_t>(static_cast<std::size_t>(target), shortened.size());
  auto list = shortened.inserting(at, std::move(moved));
  // indexed_ moves on only if it still names the shortened list after the first publication, in
  // case a subscriber changed the library in between.
  if (inStep && indexed_.isSameList(shortened)) indexed_ = list;
  publish(std::move(list));
  persist([id, to](std::vector<TextSnippet>& l) -> std::optional<Refusal> {
    auto byId = [&](const platform::Uuid& wanted) {
      return std::ranges::find_if(l, [&](const TextSnippet& s) { return s.id() == wanted; });
    };
    auto from = byId(id), target = byId(to);
    if (from == l.end() || target == l.end()) return std::nullopt;
    // The replay takes the target position before erasing, following the same rule as the
    // published move.
    const auto at = static_cast<std::size_t>(target - l.begin());
    TextSnippet moved = std::move(*from);
    l.erase(from);
    l.insert(l.begin() + static_cast<std::ptrdiff_t>(std::min(at, l.size())), std::move(moved));
    return std::nullopt;
  });
}

void SnippetStore::moveSnippetToEnd(const platform::Uuid& movedId) {
  const platform::Uuid id = movedId;  // as above
  auto from = indexOf(id);
  if (from < 0) return;
  const auto& current = snippets.get();
  TextSnippet moved = current[static_cast<std::size_t>(from)];
  auto shortened = current.erasing(static_cast<std::size_t>(from));
  bool inStep = indexed_.isSameList(current);
  if (inStep) indexed_ = shortened;
  publish(shortened);
  // The move is published in two steps, the list without the snippet and then the list with it at
  // the end, just as in moveSnippet.
  auto list = shortened.inserting(shortened.size(), std::move(moved));
  if (inStep && indexed_.isSameList(shortened)) indexed_ = list;
  publish(std::move(list));
  persist([id](std::vector<TextSnippet>& l) -> std::optional<Refusal> {
    auto from = std::ranges::find_if(l, [&](const TextSnippet& s) { return s.id() == id; });
    if (from == l.end()) return std::nullopt;
    TextSnippet moved = std::move(*from);
    l.erase(from);
    l.push_back(std::move(moved));
    return std::nullopt;
  });
}

void SnippetStore::recordUse(const TextSnippet& snippet) {
  // The snippet may be one of the list that publishing below lets go.
  const auto id = snippet.id();
  auto index = indexOf(id);
  TimePoint now = currentTime();
  if (index < 0 || !std::isfinite(now)) return;
  const auto at = static_cast<std::size_t>(index);
  const auto& current = snippets.get();
  TextSnippet used = current[at];
  used.lastUsedAt = now;
  auto list = current.replacing(at, std::move(used));
  // Title and shortcut are untouched: the canonicals still hold.
  if (indexed_.isSameList(current)) indexed_ = list;
  publish(std::move(list));
  persist([id, now](std::vector<TextSnippet>& l) -> std::optional<Refusal> {
    for (auto& s : l)
      if (s.id() == id && (!s.lastUsedAt || *s.lastUsedAt < now)) s.lastUsedAt = now;
    return std::nullopt;
  });
}

void SnippetStore::replaceAll(std::vector<TextSnippet> given) {
  // Duplicates within the import are dropped before anything is published.
  std::vector<TextSnippet> result = distinct(std::move(given));
  // Those this program knows of and the import leaves out are deleted. Another writer's
  // snippets that it never read stay, and an imported one that clashes with them goes.
  std::unordered_set<platform::Uuid> known;
  // The known ids are those of the published list and of the import.
  for (const auto& s : snippets.get()) known.insert(s.id());
  for (const auto& s : result) known.insert(s.id());
  // Published without updating indexed_, so the next check rebuilds the canonicals in full.
  publish(result);
  persist(
      [result, known = std::move(known)](std::vector<TextSnippet>& l) -> std::optional<Refusal> {
        std::vector<TextSnippet> unread;
        for (auto& s : l)
          if (!known.contains(s.id())) unread.push_back(std::move(s));
        l.clear();
        for (const auto& s : result) {
          // Clashes are checked only against the kept snippets, because distinct already made the
          // import free of clashes within itself.
          if (auto clash = clashIn(unread, s)) {
            logError("the imported snippet \"" + s.title + "\" was left out: another program " +
                     "saved a snippet with its " + clashName(*clash) + " meanwhile");
            continue;
          }
          l.push_back(s);
        }
        l.insert(l.end(), unread.begin(), unread.end());
        return std::nullopt;
      });
}

std::optional<SnippetStore::Refusal::Clash> SnippetStore::clashIn(
    const std::vector<TextSnippet>& list, const TextSnippet& snippet) {
  const std::string title = canonicalTitle(snippet.title);
  const std::string shortcut = snippet.canonicalShortcut();
  for (const auto& other : list) {
    if (other.id() == snippet.id()) continue;
    // Titles are checked first, so a snippet that clashes on both title and shortcut is reported
    // as a title clash.
    if (canonicalTitle(other.title) == title) return Refusal::Clash::title;
    if (!shortcut.empty() && other.canonicalShortcut() == shortcut) return Refusal::Clash::shortcut;
  }
  return std::nullopt;
}

std::vector<TextSnippet> SnippetStore::distinct(std::vector<TextSnippet> given) {
  std::vector<TextSnippet> result;
  std::unordered_set<platform::Uuid> ids;
  std::unordered_set<std::string> titles;
  std::unordered_set<std::string> shortcuts;
  for (auto& snippet : given) {
    auto title = canonicalTitle(snippet.title);
    auto shortcut = snippet.canonicalShortcut();
    // A snippet with an empty canonical title is dropped. A skipped snippet reserves neither its
    // title nor its shortcut, so a later snippet may still use them.
    if (title.empty() || titles.contains(title)) continue;
    if (!shortcut.empty() && shortcuts.contains(shortcut)) continue;
    // Two snippets with one id would make every later change by id ambiguous.
    if (ids.contains(snippet.id())) continue;
    ids.insert(snippet.id());
    titles.insert(std::move(title));
    if (!shortcut.empty()) shortcuts.insert(std::move(shortcut));
    result.push_back(std::move(snippet));
  }
  return result;
}

}  // namespace orlune::snippets
