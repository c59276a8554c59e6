#pragma once
// The one snippet library of the process, in the user's order, loaded once from the
// settings and rewritten whole after every change. Invalid input changes nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/defaults.h"
#include "platform/defaults.h"
#include "platform/observable.h"
#include "platform/uuid.h"
#include "platform/value.h"
#include "snippets/snippet.h"
#include "snippets/snippet_list.h"

namespace orlune::snippets {

class SnippetStore {
 public:
  static constexpr std::string_view defaultsKey = settings::keys::snippets.key;

  // The store over the installed platform's defaults, created on first use.
  static SnippetStore& shared();
  // Drops the shared store, so the next use reads the then-installed defaults.
  static void resetShared();

  explicit SnippetStore(platform::UserDefaults& defaults);
  ~SnippetStore();
  SnippetStore(const SnippetStore&) = delete;
  SnippetStore& operator=(const SnippetStore&) = delete;

  // Main thread only. Subscribers hear every new list before readers see it. A copy of
  // the list is cheap and shares the snippets.
  platform::Observable<SnippetList> snippets;

  // An addition or edit of this program's that the library another program saved
  // meanwhile refuses, as the store refuses a clash made here: one of its snippets took
  // the title or the shortcut. The change is dropped from the library and given back.
  struct Refusal {
    enum class Clash { title, shortcut };
    TextSnippet snippet;  // as this program made it
    bool edit = false;    // else an addition
    Clash clash = Clash::title;
  };
  // Hears each refusal, on the main thread, once the library without it is published.
  [[nodiscard]] platform::Subscription onRefused(std::function<void(const Refusal&)> handler);

  void add(std::string_view title, std::string_view shortcut, SnippetContent content);
  // Only the snippet's id is used.
  void update(const TextSnippet& snippet, std::string_view title, std::string_view shortcut,
              SnippetContent content);
  // Removes every snippet with that id; persists even when none matched.
  void deleteSnippet(const TextSnippet& snippet);
  bool isTitleAvailable(std::string_view title,
                        std::optional<platform::Uuid> excluding = std::nullopt) const;
  bool isShortcutAvailable(std::string_view shortcut,
                           std::optional<platform::Uuid> excluding = std::nullopt) const;
  // Dragged downwards the snippet lands after the target, upwards before it.
  void moveSnippet(const platform::Uuid& id, const platform::Uuid& to);
  void moveSnippetToEnd(const platform::Uuid& id);
  void recordUse(const TextSnippet& snippet);
  // The first of two snippets that share an id, a title or a non-empty shortcut wins.
  void replaceAll(std::vector<TextSnippet> snippets);

  // Trimmed, only alphanumerics, "-" and "_", at most 32 characters.
  static std::string sanitizedShortcut(std::string_view shortcut);
  // Trimmed, then folded without regard to case and diacritics in the current locale.
  static std::string canonicalTitle(std::string_view title);
  static bool hasContent(const SnippetContent& content);

 private:
  // A change as it is made again, by snippet id, to a library another writer left; what
  // refused it, when that library has a clash it must not make.
  using Change = std::function<std::optional<Refusal>(std::vector<TextSnippet>&)>;
  void load();
  void persist(Change change);
  // The library another process left (see UserDefaults::Merge), with this one's changes
  // not saved yet made to it again.
  platform::UserDefaults::Merged mergeReloaded(const std::optional<platform::Value>& theirs,
                                               std::uint64_t savedGeneration);
  // The first of two snippets that share an id, a title or a non-empty shortcut is kept.
  static std::vector<TextSnippet> distinct(std::vector<TextSnippet> given);
  // What another snippet of the list (of another id) shares with this one, if anything.
  static std::optional<Refusal::Clash> clashIn(const std::vector<TextSnippet>& list,
                                               const TextSnippet& snippet);
  void tellRefused(const Refusal& refusal);
  static std::string clashName(Refusal::Clash clash);
  static void logError(const std::string& message);
  bool setAsideUnreadable();
  void publish(SnippetList list) { snippets.set(std::move(list)); }
  std::ptrdiff_t indexOf(const platform::Uuid& id) const { return snippets->indexOf(id); }
  // The canonical titles and shortcuts of the list now published, made again when the
  // list is not the one they were made for.
  struct Canonicals {
    std::unordered_multimap<std::string, platform::Uuid> titles;
    std::unordered_multimap<std::string, platform::Uuid> shortcuts;
  };
  const Canonicals& canonicals() const;
  // Keeps the canonicals in step when one snippet changes, so no change reads them all.
  void reindex(const TextSnippet* removed, const TextSnippet* added, const SnippetList& list);
  bool titleTaken(const std::string& canonical, const platform::Uuid* excluding) const;
  bool shortcutTaken(const std::string& canonical, const platform::Uuid* excluding) const;

  platform::UserDefaults& defaults_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Changes with the generation of their write, until a save holds them.
  std::vector<std::pair<std::uint64_t, Change>> pending_;
  // The stored bytes that could not be read, kept until they are set aside; until then
  // nothing is written over them.
  std::optional<platform::Data> unreadable_;
  platform::Observable<std::optional<Refusal>> refused_;
  mutable Canonicals canonicals_;
  mutable SnippetList indexed_;  // the list the canonicals describe
};

}  // namespace orlune::snippets
