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

constexpr std::size_t maximumShortcutLength = 32;  // the expander's longest word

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
}

// ---- Rules

std::string SnippetStore::sanitizedShortcut(std::string_view shortcut) {
  std::u32string kept;
  for (char32_t c : platform::text::toUtf32(platform::text::trimmed(shortcut)))
    if (c == U'-' || c == U'_' || platform::text::isAlphanumeric(c)) kept.push_back(c);
  std::string result;
  auto characters = platform::text::graphemes(platform::text::toUtf8(kept));
  for (std::size_t i = 0; i < characters.size() && i < maximumShortcutLength; ++i)
    result += characters[i];
  return result;
}

std::string SnippetStore::canonicalTitle(std::string_view title) {
  return platform::text::foldedCaseAndDiacritics(platform::text::trimmed(title));
}

bool SnippetStore::hasContent(const SnippetContent& content) {
  return std::ranges::any_of(content, [](const SnippetContentBlock& block) {
    auto text = block.textValue();
    return !text || !platform::text::trimmed(*text).empty();
  });
}

bool SnippetStore::titleTaken(const std::string& canonical, const platform::Uuid* excluding) const {
  return std::ranges::any_of(snippets.get(), [&](const TextSnippet& s) {
    return (!excluding || s.id() != *excluding) && canonicalTitle(s.title) == canonical;
  });
}

bool SnippetStore::shortcutTaken(const std::string& canonical,
                                 const platform::Uuid* excluding) const {
  return std::ranges::any_of(snippets.get(), [&](const TextSnippet& s) {
    return (!excluding || s.id() != *excluding) && s.canonicalShortcut() == canonical;
  });
}

bool SnippetStore::isTitleAvailable(std::string_view title,
                                    std::optional<platform::Uuid> excluding) const {
  auto canonical = canonicalTitle(title);
  return !canonical.empty() && !titleTaken(canonical, excluding ? &*excluding : nullptr);
}

bool SnippetStore::isShortcutAvailable(std::string_view shortcut,
                                       std::optional<platform::Uuid> excluding) const {
  auto canonical = TextSnippet::canonicalShortcut(shortcut);
  return canonical.empty() || !shortcutTaken(canonical, excluding ? &*excluding : nullptr);
}

std::ptrdiff_t SnippetStore::indexOf(const platform::Uuid& id) const {
  const auto& list = snippets.get();
  auto it = std::ranges::find_if(list, [&](const TextSnippet& s) { return s.id() == id; });
  return it == list.end() ? -1 : it - list.begin();
}

// ---- Changes

void SnippetStore::add(std::string_view title, std::string_view shortcut, SnippetContent content) {
  std::string cleanTitle = platform::text::trimmed(title);
  std::string cleanShortcut = sanitizedShortcut(shortcut);
  if (cleanTitle.empty() || !hasContent(content)) return;
  if (titleTaken(canonicalTitle(cleanTitle), nullptr)) return;
  auto canonicalShortcut = TextSnippet::canonicalShortcut(cleanShortcut);
  if (!canonicalShortcut.empty() && shortcutTaken(canonicalShortcut, nullptr)) return;

  TimePoint now = currentTime();
  if (!std::isfinite(now)) return;
  auto list = snippets.get();
  list.emplace_back(platform::Uuid::random(), std::move(cleanTitle), std::move(cleanShortcut),
                    std::move(content), now, now);
  publish(std::move(list));
  persist();
}

void SnippetStore::update(const TextSnippet& snippet, std::string_view title,
                          std::string_view shortcut, SnippetContent content) {
  std::string cleanTitle = platform::text::trimmed(title);
  std::string cleanShortcut = sanitizedShortcut(shortcut);
  if (cleanTitle.empty() || !hasContent(content)) return;
  auto index = indexOf(snippet.id());
  if (index < 0) return;
  if (titleTaken(canonicalTitle(cleanTitle), &snippet.id())) return;
  auto canonicalShortcut = TextSnippet::canonicalShortcut(cleanShortcut);
  if (!canonicalShortcut.empty() && shortcutTaken(canonicalShortcut, &snippet.id())) return;
  TimePoint now = currentTime();
  if (!std::isfinite(now)) return;

  // Each field is published as it is set, as the window's bindings expect.
  auto list = snippets.get();
  TextSnippet& stored = list[index];
  stored.title = std::move(cleanTitle);
  publish(list);
  stored.shortcut = std::move(cleanShortcut);
  publish(list);
  stored.content = std::move(content);  // as given: the editor delivers it normalised
  publish(list);
  stored.updatedAt = now;
  publish(std::move(list));
  persist();
}

void SnippetStore::deleteSnippet(const TextSnippet& snippet) {
  auto list = snippets.get();
  std::erase_if(list, [&](const TextSnippet& s) { return s.id() == snippet.id(); });
  publish(std::move(list));
  persist();
}

void SnippetStore::moveSnippet(const platform::Uuid& id, const platform::Uuid& to) {
  if (id == to) return;
  auto from = indexOf(id);
  auto target = indexOf(to);
  if (from < 0 || target < 0) return;
  auto list = snippets.get();
  TextSnippet moved = std::move(list[from]);
  list.erase(list.begin() + from);
  publish(list);
  auto at = std::min<std::size_t>(static_cast<std::size_t>(target), list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(moved));
  publish(std::move(list));
  persist();
}

void SnippetStore::moveSnippetToEnd(const platform::Uuid& id) {
  auto from = indexOf(id);
  if (from < 0) return;
  auto list = snippets.get();
  TextSnippet moved = std::move(list[from]);
  list.erase(list.begin() + from);
  publish(list);
  list.push_back(std::move(moved));
  publish(std::move(list));
  persist();
}

void SnippetStore::recordUse(const TextSnippet& snippet) {
  auto index = indexOf(snippet.id());
  TimePoint now = currentTime();
  if (index < 0 || !std::isfinite(now)) return;
  auto list = snippets.get();
  list[index].lastUsedAt = now;
  publish(std::move(list));
  persist();
}

void SnippetStore::replaceAll(std::vector<TextSnippet> given) {
  std::vector<TextSnippet> result;
  std::unordered_set<platform::Uuid> ids;
  std::unordered_set<std::string> titles;
  std::unordered_set<std::string> shortcuts;
  for (auto& snippet : given) {
    auto title = canonicalTitle(snippet.title);
    auto shortcut = snippet.canonicalShortcut();
    if (title.empty() || titles.contains(title)) continue;
    if (!shortcut.empty() && shortcuts.contains(shortcut)) continue;
    // Two snippets with one id would make every later change by id ambiguous.
    if (ids.contains(snippet.id())) continue;
    ids.insert(snippet.id());
    titles.insert(std::move(title));
    if (!shortcut.empty()) shortcuts.insert(std::move(shortcut));
    result.push_back(std::move(snippet));
  }
  publish(std::move(result));
  persist();
}

}  // namespace orlune::snippets
