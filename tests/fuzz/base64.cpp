// Base64: only a canonical encoding reads, and it is exactly what writing its bytes
// gives; any bytes written read back as themselves.

#include "platform/base64.h"

#include "support/fuzz_support.h"

using namespace orlune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::textOf(data, size);
  if (auto bytes = platform::base64Decode(text))
    fuzz::require(platform::base64Encode(*bytes) == text, "only the canonical encoding reads");

  std::string encoded = platform::base64Encode(std::span<const std::uint8_t>(data, size));
  auto decoded = platform::base64Decode(encoded);
  fuzz::require(decoded && std::equal(decoded->begin(), decoded->end(), data, data + size) &&
                    decoded->size() == size,
                "written bytes read back as themselves");
  return 0;
}
