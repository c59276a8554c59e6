// Reading the library once and writing it whole after every change.

#include "platform/atomic_file.h"
#include "platform/defaults.h"
#include "platform/folders.h"
#include "platform/paths.h"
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
    unreadable_ = *bytes;
  } else if (auto text = value->get<std::string>()) {
    unreadable_ = platform::Data(text->begin(), text->end());
  } else {
    // Any other kind (a list, a dictionary, a number) is kept in the settings file's
    // own form of a value, so nothing of it is lost.
    std::string json = platform::taggedJson(*value);
    unreadable_ = platform::Data(json.begin(), json.end());
  }
}

void SnippetStore::persist() {
  // Writing over a library that could not be read would lose it for good.
  if (unreadable_ && !setAsideUnreadable()) return;
  // The list is immutable and shared, so encoding it waits for whoever reads the value
  // first: the settings' save queue, off the caller, and only for the last of a burst
  // of changes.
  defaults_.set(defaultsKey, platform::Value::deferred([list = snippets.get()] {
                  return encodeLibrary(list);
                }));
}

// Keeps the unreadable bytes as a file of their own in the running program's data
// folder before the first write replaces them. The file goes through the usual set-aside, so it
// never replaces an earlier one (a copy left by an interrupted run included).
bool SnippetStore::setAsideUnreadable() {
  std::filesystem::path folder = platform::folders().dataFolder();
  if (platform::paths::ensurePrivateFolder(folder)) return false;
  auto file = folder / "snippets.json";
  std::error_code ec;
  if (std::filesystem::exists(file, ec) && !platform::setAside(file).movedTo) return false;
  std::string_view bytes(reinterpret_cast<const char*>(unreadable_->data()), unreadable_->size());
  if (!platform::writeFileAtomically(file, bytes).ok()) return false;
  if (!platform::setAside(file).movedTo) return false;
  unreadable_.reset();
  return true;
}

}  // namespace orlune::snippets
