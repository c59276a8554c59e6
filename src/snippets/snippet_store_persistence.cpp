// Reading the library once and writing it whole after every change.

#include "platform/atomic_file.h"
#include "platform/defaults.h"
#include "platform/paths.h"
#include "snippets/snippet_json.h"
#include "snippets/snippet_store.h"

namespace orlune::snippets {

void SnippetStore::load() {
  if (auto folder = platform::paths::dataFolder(); !folder.empty())
    platform::removeLeftoverTemporaries(folder / "snippets.json");
  auto value = defaults_.object(defaultsKey);
  if (!value) return;
  if (auto bytes = value->get<platform::Data>()) {
    if (auto library = decodeLibrary(*bytes, currentTime())) {
      publish(std::move(*library));
      return;
    }
    unreadable_ = *bytes;
  } else if (auto text = value->get<std::string>()) {
    unreadable_ = platform::Data(text->begin(), text->end());
  }
}

void SnippetStore::persist() {
  // Writing over a library that could not be read would lose it for good.
  if (unreadable_ && !setAsideUnreadable()) return;
  defaults_.set(defaultsKey, platform::Value(encodeLibrary(snippets.get())));
}

// Keeps the unreadable bytes as a file of their own in the data folder before the
// first write replaces them. The file goes through the usual set-aside, so it never
// replaces an earlier one (a copy left by an interrupted run included).
bool SnippetStore::setAsideUnreadable() {
  auto folder = platform::paths::dataFolder();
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
