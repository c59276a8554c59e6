// A snippet's block array: what reads writes back to an array that reads as the same
// blocks.

#include "snippets/snippet_json.h"
#include "support/fuzz_support.h"

using namespace orlune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto blocks = snippets::decodeBlockArray(fuzz::textOf(data, size));
  if (!blocks) return 0;
  std::string written = snippets::encodeBlockArray(*blocks);
  auto again = snippets::decodeBlockArray(written);
  fuzz::require(again.has_value(), "a written block array reads again");
  fuzz::require(*again == *blocks, "a block array reads back the same blocks");
  return 0;
}
