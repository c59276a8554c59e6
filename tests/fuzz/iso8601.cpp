// ISO 8601 date-times: a time that reads writes to a text that reads again to within the
// written millisecond, and writing is stable from then on.

#include "platform/iso8601.h"

#include <cmath>

#include "support/fuzz_support.h"

using namespace orlune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto seconds = platform::parseIso8601(fuzz::textOf(data, size));
  if (!seconds) return 0;
  fuzz::require(std::isfinite(*seconds), "a read time is finite");
  std::string written = platform::formatIso8601(*seconds);
  auto again = platform::parseIso8601(written);
  fuzz::require(again.has_value(), "a written time reads again");
  fuzz::require(platform::formatIso8601(*again) == written, "writing a read time is stable");
  // Years 0001-9999 are written as they are; outside them the writer clamps.
  bool clamped = written.starts_with("0001-01-01T00:00:00.000") ||
                 written.starts_with("9999-12-31T23:59:59.999");
  if (!clamped)
    fuzz::require(std::abs(*again - *seconds) <= 0.0005 + 1e-9 * std::abs(*seconds),
                  "a written time is the read one to the millisecond");
  return 0;
}
