/*
 * Checks the history file's encoding on its own. Decoding accepts keys in any order and unknown
 * keys, rejects the whole file on any bad record, round-trips extreme times, and reads inline PNG
 * data; encoding writes keys in a fixed order. Each decoded record pairs an entry with optional
 * inline image bytes. record() wraps the given fields in a one-record array with a fixed id and
 * content "x".
 */
#include "clipboard/clipboard_history_file.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace orlune::clipboard {
namespace {

const std::string id1 = "11111111-2222-4333-8444-555555555555";
const std::string name1 = "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE.png";

std::string record(const std::string& fields) {
  return "[{\"id\":\"" + id1 + "\",\"content\":\"x\"," + fields + "}]";
}

TEST(ClipboardHistoryFile, ReadsEveryRecordWithOptionalFieldsInAnyOrder) {
  // The first record has its keys out of order and an unknown key. A null imageFileName in the
  // third is read as no image.
  std::string file = "[{\"createdAt\":12.5,\"content\":\"hello\",\"id\":\"" + id1 +
                     "\",\"unknown\":[1]},"
                     "{\"id\":\"" +
                     id1 + "\",\"content\":\"Image\",\"imageFileName\":\"" + name1 +
                     "\",\"imageHash\":\"ab\",\"createdAt\":-3},"
                     "{\"id\":\"" +
                     id1 + "\",\"content\":\"\",\"imageFileName\":null,\"createdAt\":0}]";
  auto records = decodeHistory(file);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 3u);
  EXPECT_EQ((*records)[0].entry.content, "hello");
  // Fractional and negative times, here 12.5 and -3, read as given.
  EXPECT_EQ((*records)[0].entry.createdAt, 12.5);
  EXPECT_EQ((*records)[0].entry.id.uuidString(), id1);
  EXPECT_EQ((*records)[1].entry.imageFileName, name1);
  EXPECT_EQ((*records)[1].entry.imageHash, "ab");
  EXPECT_EQ((*records)[1].entry.createdAt, -3);
  EXPECT_FALSE((*records)[2].entry.isImage());
  EXPECT_EQ(decodeHistory("[]")->size(), 0u);
}

TEST(ClipboardHistoryFile, ARecordThatDoesNotDecodeMakesTheFileUnreadable) {
  const std::string cases[] = {
      "",
      "{}",
      "[1]",
      "[[]]",
      "[{\"id\":\"" + id1 + "\",\"content\":\"x\"}]",  // no createdAt
      "[{\"content\":\"x\",\"createdAt\":1}]",
      "[{\"id\":\"" + id1 + "\",\"createdAt\":1}]",
      "[{\"id\":\"not-a-uuid\",\"content\":\"x\",\"createdAt\":1}]",
      record("\"createdAt\":\"1\""),
      record("\"createdAt\":null"),
      record("\"createdAt\":1e400"),  // beyond a double
      record("\"createdAt\":-1e400"),
      record("\"createdAt\":1,\"imageFileName\":7"),
      record("\"createdAt\":1,\"imageHash\":[]"),
      record("\"createdAt\":1,\"imageFileName\":\"../../.ssh/id_rsa\""),
      record("\"createdAt\":1,\"imageFileName\":\"/tmp/" + name1 + "\""),
      record("\"createdAt\":1,\"imageFileName\":\"" + name1.substr(0, 36) + "\""),
      record("\"createdAt\":1,\"imagePNGData\":\"not base64!\""),
      record("\"createdAt\":1") + "x",
  };
  for (const auto& file : cases) EXPECT_EQ(decodeHistory(file), std::nullopt) << file;
  // One bad record among good ones spoils them all.
  std::string mixed = "[{\"id\":\"" + id1 + "\",\"content\":\"a\",\"createdAt\":1},{\"id\":7}]";
  EXPECT_EQ(decodeHistory(mixed), std::nullopt);
}

TEST(ClipboardHistoryFile, HugeTimesReadAndWriteBackUnchanged) {
  // The values are near the largest double, its negative, the smallest subnormal, and 0.1, which
  // has no exact binary form. Each must survive a decode, encode and decode unchanged.
  for (double t : {1e300, -1e300, 5e-324, 0.1}) {
    auto records = decodeHistory(record("\"createdAt\":" + nlohmann::json(t).dump()));
    ASSERT_TRUE(records) << t;
    EXPECT_EQ((*records)[0].entry.createdAt, t);
    auto again = decodeHistory(encodeHistory({(*records)[0].entry}));
    ASSERT_TRUE(again);
    EXPECT_EQ((*again)[0].entry.createdAt, t);
  }
}

TEST(ClipboardHistoryFile, InlineImagesAreReadWithoutTheirStoredNameAndHash) {
  // "iVBORw==" is the Base64 of the first four bytes of a PNG file.
  auto records =
      decodeHistory(record("\"createdAt\":1,\"imagePNGData\":\"iVBORw==\","
                           "\"imageFileName\":\"../elsewhere\",\"imageHash\":\"x\""));
  ASSERT_TRUE(records);
  EXPECT_EQ((*records)[0].imagePNGData, (platform::Data{0x89, 'P', 'N', 'G'}));
  EXPECT_EQ((*records)[0].entry.imageFileName, std::nullopt);
  EXPECT_EQ((*records)[0].entry.imageHash, std::nullopt);
}

TEST(ClipboardHistoryFile, WritesTheKeysInOrderAndReadsBackTheSameEntries) {
  auto id = platform::Uuid::random();
  std::vector<ClipboardEntry> entries = {
      {platform::Uuid::random(), "line\none \"quoted\" \xC3\xA9", std::nullopt, std::nullopt,
       800000000.25},
      {id, "Image", imageFileName(id), std::string(64, 'f'), -0.5},
  };
  std::string file = encodeHistory(entries);
  EXPECT_EQ(file.find("imagePNGData"), std::string::npos);
  // Parsed with the ordered variant so the keys come out in written order.
  auto json = nlohmann::ordered_json::parse(file);
  std::vector<std::string> keys;
  for (const auto& [key, value] : json[1].items()) keys.push_back(key);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"id", "content", "imageFileName", "imageHash", "createdAt"}));
  EXPECT_EQ(json[0].size(), 3u);  // no image fields for a text
  EXPECT_EQ(json[1]["id"], id.uuidString());

  auto records = decodeHistory(file);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ((*records)[i].entry, entries[i]);
    // Encoded files never carry inline data, so no record decodes with any.
    EXPECT_FALSE((*records)[i].imagePNGData);
  }
}

}  // namespace
}  // namespace orlune::clipboard
