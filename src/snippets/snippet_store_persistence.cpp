// Reading the library once and writing it whole after every change.

#include "platform/defaults.h"
#include "snippets/snippet_json.h"
#include "snippets/snippet_store.h"

namespace orlune::snippets {

void SnippetStore::load() {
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

bool SnippetStore::setAsideUnreadable() {
  return false;
}

}  // namespace orlune::snippets
