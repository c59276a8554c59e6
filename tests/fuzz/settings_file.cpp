// The settings file: whatever it holds, reading it never fails badly, and what was read
// writes back to a file that reads again as the same values.

#include "platform/linux/file_defaults.h"
#include "support/fuzz_support.h"

using namespace orlune;
using platform::linux_platform::decodeDefaults;
using platform::linux_platform::encodeDefaults;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto values = decodeDefaults(fuzz::textOf(data, size));
  if (!values) return 0;
  std::string written = encodeDefaults(*values);
  auto again = decodeDefaults(written);
  fuzz::require(again.has_value(), "a written settings file reads again");
  fuzz::require(fuzz::sameValues(*values, *again), "a settings file reads back the same values");
  fuzz::require(encodeDefaults(*again) == written, "writing the same values gives the same file");
  return 0;
}
