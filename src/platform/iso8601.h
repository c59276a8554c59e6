#pragma once
// Internet date-time with milliseconds, as in "2026-12-16T12:00:00.000Z".

#include <optional>
#include <string>
#include <string_view>

namespace orlune::platform {

// Seconds since the Unix epoch, rounded to the nearest millisecond, written in UTC with
// exactly three fractional digits. Years outside 0001-9999 are clamped to that range;
// a time that is not finite writes the epoch.
std::string formatIso8601(double secondsSinceEpoch);

// Accepts YYYY-MM-DDTHH:MM:SS, a point and one or more fractional digits, then "Z" or
// a numeric offset +HH:MM / -HH:MM. Fields must be in range (month, day of that month,
// hour 0-23, minute and second 0-59). Fractional seconds are required; a time without
// them, lower-case "t" or "z", a space instead of "T" or any trailing text is refused.
std::optional<double> parseIso8601(std::string_view text);

}  // namespace orlune::platform
