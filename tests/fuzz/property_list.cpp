// Bundle information files: whatever a bundle holds, the reader answers without crashing
// and every text it gives the catalog is UTF-8.

#include "platform/property_list.h"

#include "platform/text.h"
#include "support/fuzz_support.h"

using namespace orlune;

namespace {

void requireText(const platform::Value& value, int depth) {
  fuzz::require(depth <= 80, "nesting stays within the reader's limit");
  if (const auto* s = value.get<std::string>()) {
    fuzz::require(platform::text::isValidUtf8(*s), "a read string is UTF-8");
  } else if (const auto* a = value.get<platform::Array>()) {
    for (const auto& v : *a) requireText(v, depth + 1);
  } else if (const auto* d = value.get<platform::Dictionary>()) {
    for (const auto& [key, v] : *d) {
      fuzz::require(platform::text::isValidUtf8(key), "a read key is UTF-8");
      requireText(v, depth + 1);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto root = platform::readXmlPropertyList(fuzz::textOf(data, size));
  if (!root) return 0;
  for (const auto& [key, v] : *root) {
    fuzz::require(platform::text::isValidUtf8(key), "a read key is UTF-8");
    requireText(v, 1);
  }
  return 0;
}
