// Reading the library once and writing it whole after every change.

#include "platform/atomic_file.h"
#include "platform/defaults.h"
#include "platform/feedback.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/services.h"
#include "platform/value_json.h"
#include "snippets/snippet_json.h"
#include "snippets/snippet_store.h"

namespace orlune::snippets {

void SnippetStore::load() {
  // The running program's folder: a scenario never touches the user's own.
  if (std::filesystem::path folder = platform::folders().dataFolder(); !folder.empty())
    platform::removeLeftoverTemporaries(folder / "snippets.json");
  auto value = defaults_.object(defaultsKey);
  if (!value) return;
  if (auto bytes = value->get<platform::Data>()) {
    if (auto library = decodeLibrary(*bytes, currentTime())) {
      publish(SnippetList(std::move(*library)));
      return;
    }
    // Said and set aside now, in its own file where it has one, so that the library
    // starts empty and nothing is written over it.
    if (defaults_.setAsideUnreadable(defaultsKey)) return;
    unreadable_ = *bytes;
  } else if (auto text = value->get<std::string>()) {
    unreadable_ = platform::Data(text->begin(), text->end());
  } else {
    // Any other kind (a list, a dictionary, a number) is kept in the settings file's
    // own form of a value, so nothing of it is lost.
    std::string json = platform::taggedJson(*value);
    unreadable_ = platform::Data(json.begin(), json.end());
  }
  // Kept in the settings themselves: its bytes go to a file of their own, set aside, and
  // the settings no longer hold them.
  if (setAsideUnreadable()) defaults_.remove(defaultsKey);
}

namespace {

// The list is immutable and shared, so encoding it waits for whoever reads the value
// first: the settings' save queue, off the caller, and only for the last of a burst of
// changes.
platform::Value encoded(const SnippetList& list) {
  return platform::Value::deferred([list] { return encodeLibrary(list); });
}

}  // namespace

void SnippetStore::persist(Change change) {
  // Writing over a library that could not be read would lose it for good.
  if (unreadable_ && !setAsideUnreadable()) return;
  defaults_.set(defaultsKey, encoded(snippets.get()));
  // Kept until a save holds it: a library another process leaves before then gets it too.
  std::erase_if(pending_, [saved = defaults_.savedGeneration()](const auto& p) {
    return p.first <= saved;
  });
  pending_.emplace_back(defaults_.generation(), std::move(change));
}

platform::UserDefaults::Merged SnippetStore::mergeReloaded(
    const std::optional<platform::Value>& theirs, std::uint64_t savedGeneration) {
  std::erase_if(pending_, [&](const auto& p) { return p.first <= savedGeneration; });
  std::vector<TextSnippet> list;
  if (theirs) {
    const platform::Data* bytes = theirs->get<platform::Data>();
    auto decoded = bytes ? decodeLibrary(*bytes, currentTime()) : std::nullopt;
    // Set aside by the settings; the library as it is here is written in its place.
    if (!decoded) return {encoded(snippets.get()), true, true};
    list = std::move(*decoded);
  }
  // Only this program's own changes are made again, by snippet id: a snippet it never
  // read stays, and one that another program took the title or shortcut of is refused.
  std::vector<Refusal> refusals;
  std::erase_if(pending_, [&](const auto& pending) {
    auto refusal = pending.second(list);
    if (refusal) refusals.push_back(std::move(*refusal));
    return refusal.has_value();
  });
  publish(SnippetList(std::move(list)));
  for (const auto& refusal : refusals) tellRefused(refusal);
  if (pending_.empty()) return {theirs, false, false};
  return {encoded(snippets.get()), true, false};
}

platform::Subscription SnippetStore::onRefused(std::function<void(const Refusal&)> handler) {
  return refused_.subscribe([handler = std::move(handler)](const std::optional<Refusal>& refusal) {
    if (refusal) handler(*refusal);
  });
}

void SnippetStore::tellRefused(const Refusal& refusal) {
  logError("the snippet \"" + refusal.snippet.title + "\" was not " +
           (refusal.edit ? "changed" : "added") + ": another program saved a snippet with its " +
           clashName(refusal.clash) + " meanwhile; the Snippets window shows it again");
  refused_.set(refusal);
}

std::string SnippetStore::clashName(Refusal::Clash clash) {
  return clash == Refusal::Clash::title ? "title" : "shortcut";
}

void SnippetStore::logError(const std::string& message) {
  if (auto* logger = platform::services().logger)
    logger->log(platform::LogLevel::error, "orlune", "snippets", message);
}

// Keeps the unreadable bytes as a file of their own in the running program's data
// folder, at start and, when that failed, before the first write replaces them. The file
// goes through the usual set-aside, so it never replaces an earlier one (a copy left by an
// interrupted run included). Said as an unreadable settings file is.
bool SnippetStore::setAsideUnreadable() {
  std::filesystem::path folder = platform::folders().dataFolder();
  if (platform::paths::ensurePrivateFolder(folder)) return false;
  auto file = folder / "snippets.json";
  std::error_code ec;
  if (std::filesystem::exists(file, ec) && !platform::setAside(file).movedTo) return false;
  std::string_view bytes(reinterpret_cast<const char*>(unreadable_->data()), unreadable_->size());
  if (!platform::writeFileAtomically(file, bytes).ok()) return false;
  auto moved = platform::setAside(file);
  if (!moved.movedTo) return false;
  unreadable_.reset();
  if (auto* logger = platform::services().logger)
    logger->log(platform::LogLevel::error, "orlune", "defaults",
                "snippet library in the settings could not be read; moved to " +
                    moved.movedTo->string() + ", starting with no snippets");
  return true;
}

}  // namespace orlune::snippets
