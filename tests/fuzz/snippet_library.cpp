// The snippet library: what reads writes back to a library that reads as the same
// snippets, and writing them again gives the same bytes.

#include "snippets/snippet_json.h"
#include "snippets/snippet_store.h"
#include "support/fuzz_support.h"

using namespace orlune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr snippets::TimePoint now = 800000000.5;
  auto library = snippets::decodeLibrary(platform::Data(data, data + size), now);
  if (!library) return 0;
  for (const auto& snippet : *library) {
    // What the launcher and the Snippets window read of every snippet.
    (void)snippet.text();
    (void)snippet.images();
    (void)snippet.launcherPreview();
    (void)snippet.canonicalShortcut();
    (void)snippets::SnippetStore::canonicalTitle(snippet.title);
    (void)snippets::SnippetStore::sanitizedShortcut(snippet.shortcut);
  }
  platform::Data written = snippets::encodeLibrary(*library);
  auto again = snippets::decodeLibrary(written, now);
  fuzz::require(again.has_value(), "a written library reads again");
  fuzz::require(*again == *library, "a library reads back the same snippets");
  fuzz::require(snippets::encodeLibrary(*again) == written, "writing a library is stable");
  return 0;
}
