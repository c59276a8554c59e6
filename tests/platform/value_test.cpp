/*
 * Pins down how Value's loose readings turn numbers, text and containers into booleans, integers,
 * reals, strings and string arrays. Out-of-range or malformed input gives 0, false or nullopt
 * instead of failing. The threaded tests cover deferred data, whose maker runs on the first read
 * and whose result is shared by copies of the value.
 */
#include "platform/value.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace orlune::platform;

TEST(ValueReadings, BooleanReadingOfEachKind) {
  // Numbers read true when non-zero, and NaN reads false. Text reads true for the yes and true
  // words shown and for non-zero numbers, even after leading spaces. Data, arrays and dictionaries
  // read false even when not empty.
  struct Case {
    Value v;
    bool expected;
  } cases[] = {
      {true, true},
      {std::int64_t{0}, false},
      {std::int64_t{-3}, true},
      {0.0, false},
      {0.25, true},
      {"YES", true},
      {"true", true},
      {"TRUE", true},
      {"no", false},
      {"1", true},
      {"0", false},
      {" 12", true},
      {"maybe", false},
      {Data{1}, false},
      {Array{}, false},
      {Dictionary{}, false},
      {std::nan(""), false},
  };
  for (const auto& c : cases) EXPECT_EQ(boolReading(c.v), c.expected);
}

TEST(ValueReadings, IntegerReadingNeverOverflows) {
  EXPECT_EQ(integerReading(Value(3.9)), 3);
  EXPECT_EQ(integerReading(Value(-3.9)), -3);
  // Values no int64 can hold, such as infinity, NaN and 1e19, read as 0 instead of overflowing.
  // −2^63 is exactly representable and reads as the minimum.
  EXPECT_EQ(integerReading(Value(std::numeric_limits<double>::infinity())), 0);
  EXPECT_EQ(integerReading(Value(std::nan(""))), 0);
  EXPECT_EQ(integerReading(Value(1e19)), 0);
  EXPECT_EQ(integerReading(Value(-9223372036854775808.0)),
            std::numeric_limits<std::int64_t>::min());
  // Text is read from its leading digits after spaces, and text with no leading number reads 0.
  EXPECT_EQ(integerReading(Value("  42abc")), 42);
  EXPECT_EQ(integerReading(Value("abc")), 0);
  EXPECT_EQ(integerReading(Value(true)), 1);
}

TEST(ValueReadings, StringNumbersTakeAtMostOneSign) {
  // A sign may appear once before the digits. Two signs in any mix, or a sign with no digits, make
  // the text no number at all, so every reading falls back to 0 or false.
  struct Case {
    const char* text;
    std::int64_t integer;
    double real;
    bool boolean;
  } cases[] = {
      {"+5", 5, 5.0, true},   {"-5", -5, -5.0, true},   {" +2.5", 2, 2.5, true},
      {"+-5", 0, 0.0, false}, {"-+5", 0, 0.0, false},   {"++5", 0, 0.0, false},
      {"--5", 0, 0.0, false}, {"+-2.5", 0, 0.0, false}, {"+", 0, 0.0, false},
      {"+-1", 0, 0.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(integerReading(Value(c.text)), c.integer);
    EXPECT_EQ(realReading(Value(c.text)), c.real);
    EXPECT_EQ(boolReading(Value(c.text)), c.boolean);
  }
}

TEST(ValueReadings, NumberObjectsAndStringArrays) {
  EXPECT_EQ(numberIntegerValue(Value(7.0)), 7);
  // numberIntegerValue accepts only numbers that fit an integer; 1e300 and text both give nullopt.
  EXPECT_EQ(numberIntegerValue(Value(1e300)), std::nullopt);
  EXPECT_EQ(numberIntegerValue(Value("7")), std::nullopt);
  EXPECT_EQ(stringArrayReading(Value(Array{"a", "b"})), (std::vector<std::string>{"a", "b"}));
  // One non-string element makes the whole array unreadable as strings.
  EXPECT_EQ(stringArrayReading(Value(Array{"a", 1})), std::nullopt);
  EXPECT_EQ(stringReading(Value(std::int64_t{12})), "12");
  EXPECT_EQ(stringReading(Value(Array{})), std::nullopt);
}

namespace orlune::platform {
namespace {

// Readers on several threads at once (the main thread and the settings' save queue):
// the bytes are made exactly once and every reader sees them whole.
TEST(ThreadedDeferredDataTest, IsMadeOnceForReadersOnManyThreads) {
  std::atomic<int> made{0};
  Value value = Value::deferred([&made] {
    ++made;
    return Data(1 << 16, 7);
  });
  EXPECT_EQ(value.kind(), Value::Kind::data);
  std::vector<std::thread> readers;
  std::atomic<int> whole{0};
  for (int i = 0; i < 8; ++i)
    readers.emplace_back([value, &whole] {
      const Data* bytes = value.get<Data>();
      if (bytes && bytes->size() == (1u << 16) && bytes->back() == 7) ++whole;
    });
  for (auto& t : readers) t.join();
  EXPECT_EQ(made.load(), 1);
  EXPECT_EQ(whole.load(), 8);
  // A deferred value compares equal to the same bytes given directly.
  EXPECT_EQ(value, Value(Data(1 << 16, 7)));
}

TEST(ThreadedDeferredDataTest, AMakerThatThrowsIsTriedAgainAtTheNextRead) {
  int calls = 0;
  Value value = Value::deferred([&calls] {
    if (++calls == 1) throw std::runtime_error("no memory");
    return Data{1, 2};
  });
  // The maker's exception reaches the reader and nothing is kept, so the second read calls the
  // maker again.
  EXPECT_THROW(value.get<Data>(), std::runtime_error);
  EXPECT_EQ(*value.get<Data>(), (Data{1, 2}));
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace orlune::platform
