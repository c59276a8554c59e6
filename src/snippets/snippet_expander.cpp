#include "snippets/snippet_expander.h"

#include <unicode/uchar.h>

#include "app/defaults.h"
#include "input/synthetic_event.h"
#include "platform/defaults.h"
#include "platform/keyboard_layout.h"
#include "platform/pasteboard.h"
#include "platform/services.h"
#include "platform/text.h"
#include "platform/workspace.h"
#include "snippets/snippet_pasteboard_writer.h"
#include "snippets/snippet_store.h"

namespace orlune::snippets {

namespace {

namespace flags = platform::eventflags;

constexpr std::int64_t deleteKey = 51;
constexpr std::int64_t vKey = 9;
constexpr std::int64_t returnKey = 36;
constexpr std::int64_t keypadEnterKey = 76;
constexpr double returnResendDelay = 0.04;
constexpr double restoreDelay = 0.25;
// A busy target may not have read the snippet by then; putting the user's contents
// back before it does would paste those instead. Until it has, the restore looks again
// this often, and gives up waiting once the whole wait reaches the limit.
constexpr double readCheckInterval = 0.05;
constexpr double readWaitLimit = 3.0;
constexpr int readChecks =
    static_cast<int>((readWaitLimit - restoreDelay) / readCheckInterval + 0.5);

// Code points of UTF-16 units, lone surrogates as they are.
template <class F>
void forEachScalar(const char16_t* units, std::size_t length, F f) {
  for (std::size_t i = 0; i < length;) {
    char32_t c = units[i++];
    if (c >= 0xD800 && c <= 0xDBFF && i < length && units[i] >= 0xDC00 && units[i] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i++] - 0xDC00);
    if (!f(c)) return;
  }
}

// Continues the cluster begun before it (combining marks, joiners, spacing marks).
bool extendsCluster(char32_t c) {
  auto kind = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
  return kind == U_GCB_EXTEND || kind == U_GCB_ZWJ || kind == U_GCB_SPACING_MARK;
}

void postKey(std::int64_t keyCode, std::optional<platform::EventFlags> setFlags) {
  auto* poster = platform::services().eventPoster;
  if (!poster) return;
  for (bool down : {true, false}) {
    platform::Event event = poster->makeKeyboardEvent(keyCode, down);
    if (setFlags) event.flags = *setFlags;
    input::OrluneSyntheticEvent::mark(&event);
    poster->post(event, platform::TapLocation::hid);
  }
}

}  // namespace

std::shared_ptr<SnippetExpander> SnippetExpander::make(SnippetStore& store,
                                                       platform::UserDefaults& defaults,
                                                       Replacement replacement) {
  std::shared_ptr<SnippetExpander> expander(
      new SnippetExpander(store, defaults, std::move(replacement)));
  expander->start();
  return expander;
}

SnippetExpander::SnippetExpander(SnippetStore& store, platform::UserDefaults& defaults,
                                 Replacement replacement)
    : store_(store), defaults_(defaults), replacement_(std::move(replacement)) {}

SnippetExpander::~SnippetExpander() {
  if (pendingRestoreWorkItem_) pendingRestoreWorkItem_->cancel();
  if (readWait_) readWait_->cancel();
  // Never leaves the person's keys held.
  if (holdingTyping_)
    if (auto* taps = platform::services().eventTaps) taps->releaseTyping();
}

void SnippetExpander::start() {
  std::weak_ptr<SnippetExpander> weak = weak_from_this();
  // A change of the library reaches the index on the main queue, once for a burst of
  // changes, so using or editing a snippet costs its caller nothing that grows with the
  // library.
  bag_.push_back(store_.snippets.subscribe([weak](const SnippetList&) {
    if (auto self = weak.lock()) self->reload(nullptr, Rebuild::later);
  }));
  auto reloadFromStore = [weak](const platform::Notification&) {
    if (auto self = weak.lock()) self->reload(nullptr, Rebuild::later);
  };
  auto& center = platform::notifications();
  using Delivery = platform::NotificationCenter::Delivery;
  bag_.push_back(center.addObserver(std::string(platform::UserDefaults::didChangeNotification),
                                    nullptr, Delivery::mainQueue, reloadFromStore));
  bag_.push_back(center.addObserver(std::string(settings::orluneSettingsImported), nullptr,
                                    Delivery::mainQueue, reloadFromStore));
  // A word typed in one application or space does not continue in another.
  auto reset = [weak](const platform::Notification&) {
    if (auto self = weak.lock()) self->resetBuffer();
  };
  auto& workspaceCenter = platform::workspace().notificationCenter();
  for (auto name : {platform::Workspace::didActivateApplication,
                    platform::Workspace::didDeactivateApplication,
                    platform::Workspace::activeSpaceDidChange})
    bag_.push_back(workspaceCenter.addObserver(std::string(name), nullptr, Delivery::mainQueue, reset));
  reload(nullptr, Rebuild::now);
}

bool SnippetExpander::isCursorMovementKey(std::int64_t keyCode) {
  switch (keyCode) {
    case 53: case 115: case 116: case 117: case 119: case 121: case 123: case 124: case 125: case 126:
      return true;
    default:
      return false;
  }
}

std::optional<SnippetExpander::Character> SnippetExpander::typedCharacter(
    const platform::Event& event, std::int64_t keyCode) {
  std::u16string_view typed = event.unicodeString();
  std::u16string translated;
  if (typed.empty() || typed[0] == 0) {
    auto* layout = platform::services().keyboardLayout;
    if (!layout) return std::nullopt;
    auto text = layout->translate(keyCode, event.flags & flags::shift, event.flags & flags::capsLock);
    if (!text || text->empty()) return std::nullopt;
    translated = std::move(*text);
    typed = translated;
  }
  // The first user-perceived character: a code point and what continues its cluster.
  Character c;
  std::size_t taken = 0;
  bool first = true;
  forEachScalar(typed.data(), std::min<std::size_t>(typed.size(), 4), [&](char32_t scalar) {
    if (!first && !extendsCluster(scalar)) return false;
    std::size_t units = scalar >= 0x10000 ? 2 : 1;
    if (taken + units > c.units.size()) return false;
    for (std::size_t k = 0; k < units; ++k) c.units[taken + k] = typed[taken + k];
    taken += units;
    first = false;
    return true;
  });
  c.length = static_cast<std::uint8_t>(taken);
  if (c.length == 0) return std::nullopt;
  return c;
}

bool SnippetExpander::isWordCharacter(const Character& c) {
  bool all = true;
  forEachScalar(c.units.data(), c.length, [&](char32_t scalar) {
    all = scalar == '-' || scalar == '_' || platform::text::isAlphanumeric(scalar);
    return all;
  });
  return all;
}

bool SnippetExpander::record(const platform::Event& event, std::int64_t keyCode) {
  platform::EventFlags eventFlags = event.flags;
  if (eventFlags & (flags::command | flags::control | flags::option)) {
    resetBuffer();
    return false;
  }
  if (isCursorMovementKey(keyCode)) {
    resetBuffer();
    return false;
  }
  if (keyCode == deleteKey) {
    bool shortcutAhead;
    {
      std::lock_guard lock(stateLock_);
      if (wordLength_) --wordLength_;
      shortcutAhead = lookUpWord(Match::start) != nullptr;
    }
    if (shortcutAhead) holdNextKey();
    return false;
  }
  auto character = typedCharacter(event, keyCode);
  if (!character) {
    resetBuffer();
    return false;
  }

  std::optional<PendingExpansion> pending;
  bool shortcutAhead = false;
  {
    std::lock_guard lock(stateLock_);
    if (!trigger_) return false;
    if (!isTrigger(*character)) {
      if (isWordCharacter(*character)) {
        if (wordLength_ == maxWordLength) {
          std::move(word_.begin() + 1, word_.end(), word_.begin());
          --wordLength_;
        }
        word_[wordLength_++] = *character;
        shortcutAhead = lookUpWord(Match::start) != nullptr;
      } else {
        pending = makePendingExpansion(keyCode, eventFlags);
        wordLength_ = 0;
      }
    } else {
      pending = makePendingExpansion(keyCode, eventFlags);
      wordLength_ = 0;
      if (!pending) word_[wordLength_++] = *character;
    }
  }
  if (shortcutAhead) holdNextKey();
  if (!pending) return false;
  return performReplacement(*pending);
}

void SnippetExpander::holdNextKey() {
  // Where keys reach the window before the taps, the key that ends a shortcut must reach
  // the taps first, or the window has it (a Return has acted) before the snippet. Asked
  // from the shortcut's first letter on, a busy machine has the time the rest takes to
  // type to hold the keys.
  if (auto* taps = platform::services().eventTaps) taps->holdNextKey();
}

void SnippetExpander::resetBuffer() {
  {
    std::lock_guard lock(stateLock_);
    wordLength_ = 0;
  }
  if (auto* taps = platform::services().eventTaps) taps->letNextKeyGo();
}

std::string SnippetExpander::currentWordText() const {
  std::lock_guard lock(stateLock_);
  std::u16string text;
  for (std::size_t i = 0; i < wordLength_; ++i) text.append(word_[i].units.data(), word_[i].length);
  return platform::text::toUtf8(text);
}

const SnippetExpander::Entry* SnippetExpander::lookUpWord(Match match) const {
  if (!trigger_ || wordLength_ < 2 || !isTrigger(word_[0])) return nullptr;
  // The key without allocating when it is plain ASCII, as shortcuts mostly are.
  char ascii[4 * maxWordLength];
  std::size_t asciiLength = 0;
  bool isAscii = true;
  for (std::size_t i = 1; i < wordLength_ && isAscii; ++i) {
    for (std::size_t k = 0; k < word_[i].length; ++k) {
      char16_t u = word_[i].units[k];
      if (u >= 0x80) {
        isAscii = false;
        break;
      }
      char c = static_cast<char>(u);
      ascii[asciiLength++] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  auto find = [&](std::string_view key) -> const Entry* {
    auto found = match == Match::whole ? index_.find(key) : index_.lower_bound(key);
    if (found == index_.end() || !std::string_view(found->first).starts_with(key)) return nullptr;
    return &found->second;
  };
  if (isAscii) return find(std::string_view(ascii, asciiLength));
  std::u16string rest;
  for (std::size_t i = 1; i < wordLength_; ++i) rest.append(word_[i].units.data(), word_[i].length);
  return find(platform::text::nfc(platform::text::lowercased(platform::text::toUtf8(rest))));
}

std::optional<SnippetExpander::PendingExpansion> SnippetExpander::makePendingExpansion(
    std::int64_t keyCode, platform::EventFlags eventFlags) {
  const Entry* found = lookUpWord(Match::whole);
  if (!found) return std::nullopt;
  return PendingExpansion{static_cast<int>(wordLength_), *found->snippet, keyCode, eventFlags, found->id};
}

void SnippetExpander::reload(const SnippetList* snippets, Rebuild rebuild) {
  const SnippetList list = snippets ? *snippets : store_.snippets.get();
  std::optional<char16_t> newTrigger;
  if (defaults_.boolean(settings::keys::snippetExpansionEnabled.key)) {
    if (auto c = settings::snippetExpansionTrigger().character()) newTrigger = static_cast<char16_t>(*c);
  }
  bool sameList = indexedList_ && indexedList_->isSameList(list);
  if (!sameList && rebuild == Rebuild::later) {
    // A new library reaches the index on the main queue, once for a burst of changes, so
    // using or editing a snippet costs its caller nothing that grows with the library.
    if (!reloadPending_) {
      reloadPending_ = true;
      std::weak_ptr<SnippetExpander> weak = weak_from_this();
      platform::dispatch().async([weak] {
        if (auto self = weak.lock()) {
          self->reloadPending_ = false;
          self->reload(nullptr, Rebuild::now);
        }
      });
    }
    sameList = true;  // the trigger follows at once; the index when the queue gets there
  }
  std::map<std::string, Entry, std::less<>> newIndex;
  if (!sameList) {
    // Snippets never change in place, so a snippet kept from the indexed list keeps its key.
    std::unordered_map<const TextSnippet*, std::string> keys;
    keys.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      const auto& snippet = list.shared(i);
      auto known = indexedKeys_.find(snippet.get());
      std::string key = known != indexedKeys_.end() ? known->second : snippet->canonicalShortcut();
      keys.emplace(snippet.get(), key);
      if (key.empty()) continue;
      auto it = newIndex.find(key);
      // Of two snippets with one shortcut, the later update wins; on a tie, the later one.
      if (it != newIndex.end() && it->second.id != snippet->id() &&
          it->second.snippet->updatedAt > snippet->updatedAt)
        continue;
      newIndex.insert_or_assign(std::move(key), Entry{snippet->id(), snippet});
    }
    indexedList_ = list;
    indexedKeys_ = std::move(keys);
  }
  std::lock_guard lock(stateLock_);
  if (newTrigger != trigger_) wordLength_ = 0;
  trigger_ = newTrigger;
  if (!sameList) index_.swap(newIndex);
  // The replaced index is freed here, after the lock is let go.
}

SnippetExpander::ClipboardSnapshot SnippetExpander::snapshotPasteboard(
    const platform::Pasteboard& pasteboard) {
  std::vector<std::map<std::string, platform::Data>> items;
  for (const auto& item : pasteboard.items()) {
    std::map<std::string, platform::Data> byType;
    for (const auto& rep : item.representations())
      if (rep.data) byType.emplace(rep.type, *rep.data);
    if (!byType.empty()) items.push_back(std::move(byType));
  }
  if (items.empty()) return {};
  return {std::move(items)};
}

void SnippetExpander::restorePasteboard(platform::Pasteboard& pasteboard,
                                        const ClipboardSnapshot& snapshot) {
  pasteboard.clearContents();
  if (!snapshot.items) return;
  std::vector<platform::PasteboardItem> items;
  for (const auto& byType : *snapshot.items) {
    platform::PasteboardItem item;
    for (const auto& [type, bytes] : byType) item.setData(bytes, type);
    items.push_back(std::move(item));
  }
  pasteboard.writeItems(std::move(items));
}

void SnippetExpander::clearPendingRestore() {
  if (pendingRestoreWorkItem_) pendingRestoreWorkItem_->cancel();
  pendingRestoreWorkItem_.reset();
  pendingOriginalSnapshot_.reset();
  pendingSnippetChangeCount_.reset();
}

void SnippetExpander::scheduleRestore(platform::Pasteboard* pasteboard, std::int64_t changeCount,
                                      double delay, int checksDone) {
  std::weak_ptr<SnippetExpander> weak = weak_from_this();
  pendingRestoreWorkItem_ = platform::dispatch().asyncAfter(
      delay, [weak, pasteboard, changeCount, checksDone] {
        auto self = weak.lock();
        if (!self) return;
        const bool snippetStillThere = pasteboard->changeCount() == changeCount;
        if (snippetStillThere && checksDone < readChecks && !pasteboard->contentsReadByOthers()) {
          self->scheduleRestore(pasteboard, changeCount, readCheckInterval, checksDone + 1);
          return;
        }
        if (snippetStillThere && self->pendingOriginalSnapshot_)
          restorePasteboard(*pasteboard, *self->pendingOriginalSnapshot_);
        self->pendingOriginalSnapshot_.reset();
        self->pendingRestoreWorkItem_.reset();
        self->pendingSnippetChangeCount_.reset();
      });
}

bool SnippetExpander::performReplacement(const PendingExpansion& pending) {
  if (replacement_) {
    replacement_(pending);
    return true;
  }
  if (!platform::services().pasteboard) return false;
  if (inFlight_) {
    // Its word is erased once the one before has landed whole.
    waiting_.push_back(pending);
    return true;
  }
  return begin(pending);
}

bool SnippetExpander::begin(const PendingExpansion& pending) {
  auto* pasteboard = platform::services().pasteboard;
  if (!pasteboard) return false;
  if (pendingSnippetChangeCount_ && *pendingSnippetChangeCount_ != pasteboard->changeCount())
    clearPendingRestore();
  if (!pendingOriginalSnapshot_) pendingOriginalSnapshot_ = snapshotPasteboard(*pasteboard);

  if (!writeToPasteboard(pending.snippet, *pasteboard, /*includeInternalMarker=*/true)) {
    // Nothing is typed over: the user's contents go back now and the key passes.
    restorePasteboard(*pasteboard, *pendingOriginalSnapshot_);
    clearPendingRestore();
    return false;
  }
  std::int64_t changeCount = pasteboard->changeCount();
  pendingSnippetChangeCount_ = changeCount;

  // What the person types from here on would reach the window before the snippet.
  std::weak_ptr<SnippetExpander> weak = weak_from_this();
  const std::uint64_t flight = ++flights_;
  auto* taps = platform::services().eventTaps;
  holdingTyping_ = taps && taps->holdTyping([weak, flight] {
    if (auto self = weak.lock()) self->abandoned(flight);
  });
  inFlight_ = true;
  current_ = pending;

  for (int i = 0; i < pending.backspaces; ++i) postKey(deleteKey, std::nullopt);
  postKey(vKey, flags::command);

  if (pendingRestoreWorkItem_) pendingRestoreWorkItem_->cancel();
  scheduleRestore(pasteboard, changeCount, restoreDelay, 0);

  auto& dispatch = platform::dispatch();
  dispatch.async([weak, id = pending.snippetID] {
    auto self = weak.lock();
    if (!self) return;
    for (const auto& snippet : self->store_.snippets.get()) {
      if (snippet.id() == id) {
        self->store_.recordUse(snippet);
        return;
      }
    }
  });

  // Many applications fetch a paste only after the keys already on their way: the
  // ending key waits until the target has it, or has had long enough.
  auto read = [weak, flight] {
    if (auto self = weak.lock()) self->pasteWasRead(flight);
  };
  readWait_ = dispatch.asyncAfter(readWaitLimit, read);
  if (auto* poster = platform::services().eventPoster)
    poster->afterPasteRead(read);
  else
    pasteWasRead(flight);
  return true;
}

void SnippetExpander::pasteWasRead(std::uint64_t flight) {
  if (!inFlight_ || flight != flights_ || !readWait_) return;
  readWait_->cancel();
  readWait_.reset();
  if (current_->trailingKeyCode == returnKey || current_->trailingKeyCode == keypadEnterKey) {
    std::weak_ptr<SnippetExpander> weak = weak_from_this();
    platform::dispatch().asyncAfter(returnResendDelay, [weak] {
      auto self = weak.lock();
      if (!self) return;
      postKey(self->current_->trailingKeyCode, self->current_->trailingFlags);
      self->finish();
    });
    return;
  }
  postKey(current_->trailingKeyCode, current_->trailingFlags);
  finish();
}

void SnippetExpander::abandoned(std::uint64_t flight) {
  if (!inFlight_ || flight != flights_) return;
  // Nothing was typed over and the ending key is in the window: the person's contents
  // go back now, and the text stays as typed.
  if (readWait_) readWait_->cancel();
  readWait_.reset();
  auto* pasteboard = platform::services().pasteboard;
  if (pasteboard && pendingOriginalSnapshot_ && pendingSnippetChangeCount_ == pasteboard->changeCount())
    restorePasteboard(*pasteboard, *pendingOriginalSnapshot_);
  clearPendingRestore();
  holdingTyping_ = false;  // the taps go on holding the keys until they have passed
  finish();
}

void SnippetExpander::finish() {
  inFlight_ = false;
  current_.reset();
  if (holdingTyping_) {
    holdingTyping_ = false;
    // The keys typed meanwhile follow the ending key; they may start an expansion.
    if (auto* taps = platform::services().eventTaps) taps->releaseTyping();
  }
  while (!inFlight_ && !waiting_.empty()) {
    PendingExpansion next = std::move(waiting_.front());
    waiting_.pop_front();
    // Its ending key was taken: it still reaches the window when nothing is pasted.
    if (!begin(next)) postKey(next.trailingKeyCode, next.trailingFlags);
  }
}

}  // namespace orlune::snippets
