#include "platform/base64.h"

#include <gtest/gtest.h>

#include <string>

using namespace orlune::platform;

namespace {
std::string asString(const std::vector<std::uint8_t>& v) {
  return std::string(v.begin(), v.end());
}
}  // namespace

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00\x3e\x3f", 5), "//4APj8="},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(base64Encode(plain), encoded);
    auto decoded = base64Decode(encoded);
    ASSERT_TRUE(decoded) << encoded;
    EXPECT_EQ(asString(*decoded), plain);
  }
}

TEST(Base64, RoundTripsEveryByteValueAndLength) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 260; ++i) {
    auto decoded = base64Decode(base64Encode(bytes));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, bytes);
    bytes.push_back(static_cast<std::uint8_t>(i * 37 + 11));
  }
}

TEST(Base64, RefusesAnythingButTheCanonicalForm) {
  const char* bad[] = {
      "Zg",            // padding missing
      "Zg=",           // length not a multiple of four
      "Zm9v\n",        // line break
      "Zm9v Zg==",     // inner space
      " Zm9v",         // leading space
      "Zm9-",          // URL-safe alphabet
      "Zm9_",          // URL-safe alphabet
      "Zm9v====",      // a group of padding only
      "Z===",          // too much padding
      "Zg==Zm9v",      // padding before the end
      "Zm=v",          // padding inside a group
      "Zh==",          // non-zero bits after the last byte
      "Zm9=",          // non-zero bits after the last byte
      "Zm9v\xc3\xa9",  // outside ASCII
  };
  for (const char* text : bad) EXPECT_FALSE(base64Decode(text)) << text;
  EXPECT_FALSE(base64Decode(std::string_view("Zm\0v", 4)));
}
