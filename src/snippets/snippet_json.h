#pragma once
// The stored JSON form of snippets: a compact array of snippet records, each with its
// content blocks and, for older readers, the joined text and the list of images.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/value.h"
#include "snippets/snippet.h"
#include "snippets/snippet_list.h"

namespace orlune::snippets {

// Writing never fails: text that is not valid UTF-8 is written with U+FFFD in its place.

// One compact JSON array of blocks, as the library and the backup file both carry it.
std::string encodeBlockArray(const SnippetContent& blocks);
// The blocks as they were written (not normalised); absent when any block is malformed.
std::optional<SnippetContent> decodeBlockArray(std::string_view jsonText);

// The whole library. Reading is all or nothing: one unreadable record makes it absent.
// Records that lack their dates take `now`.
platform::Data encodeLibrary(const std::vector<TextSnippet>& snippets);
platform::Data encodeLibrary(const SnippetList& snippets);
inline platform::Data encodeLibrary(std::initializer_list<TextSnippet> snippets) {
  return encodeLibrary(std::vector<TextSnippet>(snippets));
}
std::optional<std::vector<TextSnippet>> decodeLibrary(const platform::Data& bytes, TimePoint now);

}  // namespace orlune::snippets
