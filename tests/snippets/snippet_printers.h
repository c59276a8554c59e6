/*
 * Gives googletest `PrintTo` overloads so that failing expectations show snippets and blocks in
 * their JSON encoding.
 */
#pragma once
// Readable failure messages for snippets.

#include <ostream>

#include "snippets/snippet_json.h"

namespace orlune::snippets {

inline void PrintTo(const TextSnippet& snippet, std::ostream* os) {
  auto bytes = encodeLibrary({snippet});
  *os << std::string(bytes.begin(), bytes.end());
}

inline void PrintTo(const SnippetContentBlock& block, std::ostream* os) {
  *os << encodeBlockArray({block});
}

}  // namespace orlune::snippets
