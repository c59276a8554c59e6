/*
 * Converts between seconds since the Unix epoch and UTC date-time text with milliseconds, by way
 * of day counts in the proleptic Gregorian calendar. Formatting rounds to whole milliseconds,
 * clamps to the years 1 through 9999, and splits the count into days and milliseconds within the
 * day. Parsing reads fixed-width fields with digits and expect, which move a shared position only
 * when they succeed. It then checks the fields' ranges and folds the zone offset into the result.
 */
#include "platform/iso8601.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace orlune::platform {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counts years from March so that a leap day falls at the end of the shifted year; for
  // 1970-01-01 this gives year 1969, day 306 of it, and a final result of 0.
  y -= m <= 2;
  // Floor division for negative years, since C++ division truncates toward zero.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// The inverse of daysFromCivil over the same March-based years; 0 gives 1970-01-01.
Civil civilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

bool isLeap(std::int64_t y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned daysInMonth(std::int64_t y, unsigned m) {
  static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads exactly n digits at pos.
std::optional<int> digits(std::string_view s, std::size_t& pos, std::size_t n) {
  if (pos + n > s.size()) return std::nullopt;
  int v = 0;
  for (std::size_t i = 0; i < n; ++i) {
    char c = s[pos + i];
    if (!isDigit(c)) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  pos += n;
  return v;
}

bool expect(std::string_view s, std::size_t& pos, char c) {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

constexpr std::int64_t msPerDay = 86'400'000;

}  // namespace

std::string formatIso8601(double secondsSinceEpoch) {
  static const std::int64_t minMs = daysFromCivil(1, 1, 1) * msPerDay;
  static const std::int64_t maxMs = daysFromCivil(10000, 1, 1) * msPerDay - 1;
  double ms = std::isfinite(secondsSinceEpoch) ? std::round(secondsSinceEpoch * 1000.0) : 0.0;
  std::int64_t total;
  if (ms < static_cast<double>(minMs)) {
    total = minMs;
  } else if (ms > static_cast<double>(maxMs)) {
    total = maxMs;
  } else {
    total = static_cast<std::int64_t>(ms);
  }
  // Floors rather than truncates, so -1 ms gives day -1 with 86399999 ms into it, written as
  // 1969-12-31T23:59:59.999Z.
  std::int64_t days = total >= 0 ? total / msPerDay : -((-total + msPerDay - 1) / msPerDay);
  auto inDay = static_cast<unsigned>(total - days * msPerDay);
  Civil c = civilFromDays(days);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02u:%02u:%02u.%03uZ", static_cast<int>(c.year),
                c.month, c.day, inDay / 3600000u, inDay / 60000u % 60u, inDay / 1000u % 60u,
                inDay % 1000u);
  return buf;
}

std::optional<double> parseIso8601(std::string_view s) {
  std::size_t pos = 0;
  auto year = digits(s, pos, 4);
  if (!year || !expect(s, pos, '-')) return std::nullopt;
  auto month = digits(s, pos, 2);
  if (!month || !expect(s, pos, '-')) return std::nullopt;
  auto day = digits(s, pos, 2);
  if (!day || !expect(s, pos, 'T')) return std::nullopt;
  auto hour = digits(s, pos, 2);
  if (!hour || !expect(s, pos, ':')) return std::nullopt;
  auto minute = digits(s, pos, 2);
  if (!minute || !expect(s, pos, ':')) return std::nullopt;
  auto second = digits(s, pos, 2);
  if (!second || !expect(s, pos, '.')) return std::nullopt;
  // The day is checked against its month, so 2025-02-29 fails while 2024-02-29 passes.
  if (*month < 1 || *month > 12 || *day < 1 ||
      static_cast<unsigned>(*day) > daysInMonth(*year, static_cast<unsigned>(*month)) ||
      *hour > 23 || *minute > 59 || *second > 59) {
    return std::nullopt;
  }
  // Nanoseconds; digits beyond the ninth are read but carry nothing a double keeps.
  std::int64_t nanos = 0;
  std::size_t fractionStart = pos;
  while (pos < s.size() && isDigit(s[pos])) {
    // Only the first nine digits feed nanos, which keeps it within nine digits however long the
    // fraction is.
    if (pos - fractionStart < 9) nanos = nanos * 10 + (s[pos] - '0');
    ++pos;
  }
  std::size_t count = pos - fractionStart;
  if (count == 0) return std::nullopt;
  // Scales the value to nanoseconds: ".5" reads as 5 and becomes 500000000.
  for (std::size_t i = count; i < 9; ++i) nanos *= 10;

  int offsetMinutes = 0;
  if (expect(s, pos, 'Z')) {
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    int sign = s[pos] == '-' ? -1 : 1;
    ++pos;
    auto oh = digits(s, pos, 2);
    if (!oh || !expect(s, pos, ':')) return std::nullopt;
    auto om = digits(s, pos, 2);
    if (!om || *oh > 23 || *om > 59) return std::nullopt;
    // The offset is subtracted below, so 12:00+01:00 becomes 11:00 UTC.
    offsetMinutes = sign * (*oh * 60 + *om);
  } else {
    return std::nullopt;
  }
  // Any text after the zone refuses the whole string.
  if (pos != s.size()) return std::nullopt;

  std::int64_t days =
      daysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
  // Whole seconds are summed in integers and the fraction is added only at the end, so the integer
  // part stays exact until the conversion to double.
  std::int64_t whole = days * 86400 + *hour * 3600 + *minute * 60 + *second - offsetMinutes * 60;
  return static_cast<double>(whole) + static_cast<double>(nanos) / 1e9;
}

}  // namespace orlune::platform
