/*
 * Tests the conversion between seconds since 1970 (a double, UTC) and ISO 8601 text. formatIso8601
 * always writes UTC with three fraction digits and a Z. parseIso8601 returns nullopt for any text
 * of another shape. It accepts other fraction lengths and numeric offsets written as ±hh:mm, and
 * it checks that the date exists in the calendar.
 */
#include "platform/iso8601.h"

#include <gtest/gtest.h>

using namespace orlune::platform;

TEST(Iso8601, FormatsUtcWithMilliseconds) {
  // Formatting rounds to the nearest millisecond: .0894 becomes .089, and .9996 carries into the
  // next second. Times before 1970, and the years 0001 and 9999, still format with four-digit
  // years.
  const std::pair<double, const char*> cases[] = {
      {0.0, "1970-01-01T00:00:00.000Z"},
      {1797422400.0, "2026-12-16T12:00:00.000Z"},
      {1741064767.089, "2025-03-04T05:06:07.089Z"},
      {1741064767.0894, "2025-03-04T05:06:07.089Z"},
      {1741064767.9996, "2025-03-04T05:06:08.000Z"},  // rounding carries into the second
      {951782400.0, "2000-02-29T00:00:00.000Z"},
      {-0.001, "1969-12-31T23:59:59.999Z"},
      {-62135596800.0, "0001-01-01T00:00:00.000Z"},
      {253402300799.999, "9999-12-31T23:59:59.999Z"},
  };
  for (const auto& [t, text] : cases) EXPECT_EQ(formatIso8601(t), text) << t;
}

TEST(Iso8601, ParsesWhatItWritesBackToTheMillisecond) {
  for (double t : {0.0, 1797422400.0, 1741064767.089, -0.5, 951868799.999, 4102444800.123}) {
    auto text = formatIso8601(t);
    auto parsed = parseIso8601(text);
    ASSERT_TRUE(parsed) << text;
    // Parsing is compared within 5e-7 s, because the doubles are not exact. Formatting the parsed
    // time must give back the same text.
    EXPECT_NEAR(*parsed, t, 5e-7) << text;
    EXPECT_EQ(formatIso8601(*parsed), text);
  }
}

TEST(Iso8601, AcceptsOtherFractionLengthsAndOffsets) {
  // The offset is taken away to get UTC: 06:06 at +01:00 is 05:06Z, and 23:36 on the 3rd at −05:30
  // is 05:06 on the 4th.
  const std::pair<const char*, double> cases[] = {
      {"2025-03-04T05:06:07.5Z", 1741064767.5},
      {"2025-03-04T05:06:07.089123Z", 1741064767.089123},
      {"2025-03-04T06:06:07.089+01:00", 1741064767.089},
      {"2025-03-03T23:36:07.089-05:30", 1741064767.089},
  };
  for (const auto& [text, t] : cases) {
    auto parsed = parseIso8601(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_NEAR(*parsed, t, 1e-6) << text;
  }
}

TEST(Iso8601, RefusesOtherShapes) {
  // A fraction is required, as are an upper case T, and Z or an offset with a colon; no text may
  // come before or after. Every field is checked against its range and the month's length.
  const char* bad[] = {
      "2025-03-04T05:06:07Z",       // no fractional seconds
      "2025-03-04T05:06:07.Z",      // point without digits
      "2025-03-04 05:06:07.089Z",   // space for T
      "2025-03-04t05:06:07.089z",   // lower case
      "2025-03-04T05:06:07.089",    // no zone
      "2025-03-04T05:06:07.089Z ",  // trailing text
      " 2025-03-04T05:06:07.089Z",  // leading space
      "2025-03-04T05:06:07.089+0100",
      "25-03-04T05:06:07.089Z",
      "2025-13-04T05:06:07.089Z",
      "2025-02-29T05:06:07.089Z",  // not a leap year
      "2025-04-31T05:06:07.089Z",
      "2025-03-04T24:00:00.000Z",
      "2025-03-04T05:60:07.089Z",
      "2025-03-04T05:06:60.000Z",
      "2025-00-04T05:06:07.089Z",
      "2025-03-00T05:06:07.089Z",
      "",
  };
  for (const char* text : bad) EXPECT_FALSE(parseIso8601(text)) << text;
  // 2024 is a leap year, so its 29 February parses.
  EXPECT_TRUE(parseIso8601("2024-02-29T05:06:07.089Z"));
}
