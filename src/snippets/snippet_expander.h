#pragma once
// Inline expansion: watches the keys typed in any application and, when the trigger
// and a snippet's shortcut are ended by a character that cannot be part of a word,
// replaces what was typed by the snippet through the pasteboard, then puts the user's
// pasteboard back.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch.h"
#include "platform/events.h"
#include "platform/notifications.h"
#include "platform/subscription.h"
#include "platform/uuid.h"
#include "platform/value.h"
#include "snippets/snippet.h"
#include "snippets/snippet_list.h"

namespace orlune::platform {
class Pasteboard;
class UserDefaults;
}  // namespace orlune::platform

namespace orlune::snippets {

class SnippetStore;

class SnippetExpander : public std::enable_shared_from_this<SnippetExpander> {
 public:
  struct Entry {
    platform::Uuid id;
    std::shared_ptr<const TextSnippet> snippet;
  };
  struct PendingExpansion {
    int backspaces = 0;  // the word's length, trigger included
    TextSnippet snippet;
    std::int64_t trailingKeyCode = 0;
    platform::EventFlags trailingFlags = 0;
    platform::Uuid snippetID;
  };
  // One map of type to bytes per pasteboard item; absent when nothing could be read.
  struct ClipboardSnapshot {
    std::optional<std::vector<std::map<std::string, platform::Data>>> items;
  };
  using Replacement = std::function<void(const PendingExpansion&)>;

  // The program's one expander is made at launch and owned by the delegate, so that it
  // never outlives the store, the settings or the services it listens to.
  static std::shared_ptr<SnippetExpander> make(SnippetStore& store, platform::UserDefaults& defaults,
                                               Replacement replacement = nullptr);
  ~SnippetExpander();
  SnippetExpander(const SnippetExpander&) = delete;
  SnippetExpander& operator=(const SnippetExpander&) = delete;

  // Main thread, inside the event tap's callback. True when an expansion started: the
  // tap then swallows the ending key, which the expander sends again itself.
  bool record(const platform::Event& event, std::int64_t keyCode);
  void resetBuffer();

  // What the word holds now, as text (for tests and the scenario log).
  std::string currentWordText() const;

 private:
  // One user-perceived character as the keyboard typed it: at most four UTF-16 units.
  struct Character {
    std::array<char16_t, 4> units{};
    std::uint8_t length = 0;
    bool operator==(const Character&) const = default;
  };
  static constexpr std::size_t maxWordLength = 33;

  SnippetExpander(SnippetStore& store, platform::UserDefaults& defaults, Replacement replacement);
  void start();
  enum class Rebuild { now, later };
  void reload(const SnippetList* snippets, Rebuild rebuild);
  // A snippet whose shortcut is the word without its trigger, or begins with it (with
  // stateLock_ held); none when the word cannot expand.
  enum class Match { whole, start };
  const Entry* lookUpWord(Match match) const;
  std::optional<PendingExpansion> makePendingExpansion(std::int64_t keyCode,
                                                       platform::EventFlags flags);
  // The word is a shortcut or its start: the keys that come next decide.
  static void holdNextKey();
  bool performReplacement(const PendingExpansion& pending);
  // One expansion at a time: erases the word and pastes, then waits for the target to
  // read the paste before the ending key and the keys typed meanwhile follow it.
  bool begin(const PendingExpansion& pending);
  void pasteWasRead(std::uint64_t flight);
  // The taps could not take back what reached the window: nothing was typed over.
  void abandoned(std::uint64_t flight);
  void finish();
  void clearPendingRestore();
  // Puts the user's contents back after the delay, once the snippet has been read.
  void scheduleRestore(platform::Pasteboard* pasteboard, std::int64_t changeCount, double delay,
                       int checksDone);
  bool isTrigger(const Character& c) const {
    return trigger_ && c.length == 1 && c.units[0] == *trigger_;
  }

  static std::optional<Character> typedCharacter(const platform::Event& event, std::int64_t keyCode);
  static bool isWordCharacter(const Character& c);
  static bool isCursorMovementKey(std::int64_t keyCode);
  static ClipboardSnapshot snapshotPasteboard(const platform::Pasteboard& pasteboard);
  static void restorePasteboard(platform::Pasteboard& pasteboard, const ClipboardSnapshot& snapshot);

  mutable std::mutex stateLock_;
  std::array<Character, maxWordLength> word_{};  // guarded by stateLock_
  std::size_t wordLength_ = 0;                   // guarded by stateLock_
  std::map<std::string, Entry, std::less<>> index_;  // guarded by stateLock_
  bool reloadPending_ = false;  // main thread only
  std::optional<char16_t> trigger_;                   // guarded by stateLock_

  SnippetStore& store_;
  platform::UserDefaults& defaults_;
  Replacement replacement_;
  std::vector<platform::Subscription> bag_;

  // Main thread only. The list the index was made from and each of its snippets'
  // folded shortcut, so that a change of one snippet folds only that one again.
  std::optional<SnippetList> indexedList_;
  std::unordered_map<const TextSnippet*, std::string> indexedKeys_;
  std::optional<ClipboardSnapshot> pendingOriginalSnapshot_;
  std::shared_ptr<platform::WorkItem> pendingRestoreWorkItem_;
  std::optional<std::int64_t> pendingSnippetChangeCount_;
  // Main thread only: the expansion under way, and those typed while it was (when the
  // keys could not be held).
  bool inFlight_ = false;
  std::uint64_t flights_ = 0;
  std::optional<PendingExpansion> current_;
  bool holdingTyping_ = false;
  std::shared_ptr<platform::WorkItem> readWait_;
  std::deque<PendingExpansion> waiting_;
};

}  // namespace orlune::snippets
