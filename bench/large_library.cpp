/*
 * Builds a 1000-snippet library and can save it, encoded under the snippet store's key, as the
 * only entry of a settings file. Each snippet has text of about 250 characters and a timestamp
 * based on its index. Every tenth snippet also holds a 100 KiB image of random bytes from seed 7.
 */
#include "large_library.h"

#include <random>
#include <string>

#include "platform/linux/file_defaults.h"
#include "snippets/snippet_json.h"
#include "snippets/snippet_store.h"

namespace orlune::bench {

std::vector<snippets::TextSnippet> largeLibrary() {
  using namespace snippets;
  std::mt19937 random(7);
  std::vector<TextSnippet> library;
  for (int i = 0; i < 1000; ++i) {
    SnippetContent content{SnippetContentBlock::text("Snippet number " + std::to_string(i) +
                                                     " with a paragraph of ordinary text.\n" +
                                                     std::string(200, 'x'))};
    // That gives snippets 0, 10, …, 990: 100 images of 102,400 bytes, about 10 MB in all.
    if (i % 10 == 0) {
      platform::Data bytes(100 * 1024);
      for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
      content.push_back(SnippetContentBlock::image({std::move(bytes), "public.png", "p.png"}));
    }
    library.emplace_back(platform::Uuid::random(), "Title " + std::to_string(i),
                         "s" + std::to_string(i), std::move(content), 700000000.0 + i,
                         700000000.0 + i);
  }
  return library;
}

void writeLargeLibrarySettings(const std::filesystem::path& file) {
  // The file is written with the snippet library as its only key.
  platform::linux_platform::FileDefaultsPersistence(file).save(
      {{std::string(snippets::SnippetStore::defaultsKey), snippets::encodeLibrary(largeLibrary())}});
}

}  // namespace orlune::bench
