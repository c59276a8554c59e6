// The settings file: whatever it holds, reading it never fails badly, and what was read
// writes back to a file that reads again as the same values.

#include "platform/linux/file_defaults.h"
#include "support/fuzz_support.h"

using namespace orlune;
using platform::linux_platform::decodeDefaults;
using platform::linux_platform::encodeDefaults;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bool apart = false;
  auto values = decodeDefaults(fuzz::textOf(data, size), 0, &apart);
  if (!values) return 0;
  // A library kept in its own file is written as the reference again.
  auto withLibrary = [&](platform::Dictionary stored) {
    if (apart)
      stored.insert_or_assign(std::string(platform::linux_platform::libraryKey), platform::Data{});
    return stored;
  };
  std::string written = encodeDefaults(withLibrary(*values), apart);
  bool againApart = false;
  auto again = decodeDefaults(written, 0, &againApart);
  fuzz::require(again.has_value(), "a written settings file reads again");
  fuzz::require(againApart == apart, "a written settings file refers to the library as it did");
  fuzz::require(fuzz::sameValues(*values, *again), "a settings file reads back the same values");
  fuzz::require(encodeDefaults(withLibrary(*again), apart) == written,
                "writing the same values gives the same file");
  return 0;
}
