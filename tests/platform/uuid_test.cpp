/*
 * Checks that Uuid::parse takes the dashed 36-character form in either case and rejects any other
 * shape, that uuidString writes upper case, and that random values are distinct and survive a
 * round trip through their text.
 */
#include "platform/uuid.h"

#include <gtest/gtest.h>

#include <set>

using orlune::platform::Uuid;

TEST(Uuid, ParsesEitherCaseAndWritesUpperCase) {
  auto lower = Uuid::parse("6f1c2b7e-9a4d-4e21-b0c3-5d8e7f6a1b2c");
  auto upper = Uuid::parse("6F1C2B7E-9A4D-4E21-B0C3-5D8E7F6A1B2C");
  ASSERT_TRUE(lower);
  EXPECT_EQ(lower, upper);
  EXPECT_EQ(lower->uuidString(), "6F1C2B7E-9A4D-4E21-B0C3-5D8E7F6A1B2C");
  for (std::string_view bad :
       {"", "6f1c2b7e9a4d4e21b0c35d8e7f6a1b2c", "6f1c2b7e-9a4d-4e21-b0c3-5d8e7f6a1b2",
        "{6f1c2b7e-9a4d-4e21-b0c3-5d8e7f6a1b2c}", "6f1c2b7e-9a4d-4e21-b0c3-5d8e7f6a1b2g"}) {
    EXPECT_FALSE(Uuid::parse(bad)) << bad;
  }
  // A NUL in the last place of a 36-character view is refused rather than taken as the end of the
  // text.
  EXPECT_FALSE(Uuid::parse(std::string_view("6f1c2b7e-9a4d-4e21-b0c3-5d8e7f6a1b2\0", 36)));
}

TEST(Uuid, RandomIdentifiersDifferAndRoundTrip) {
  std::set<Uuid> seen;
  for (int i = 0; i < 100; ++i) {
    Uuid u = Uuid::random();
    EXPECT_EQ(Uuid::parse(u.uuidString()), u);
    seen.insert(u);
  }
  EXPECT_EQ(seen.size(), 100u);
}
