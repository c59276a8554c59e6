/*
 * Implements Value's two comparisons and the readings of one kind as another. Equality looks into
 * shared strings, bytes, arrays and dictionaries, while identity compares only which object is
 * shared. The readings share a small text parser that skips leading space, drops a lone plus sign
 * and reads a leading number with from_chars.
 */
#include "platform/value.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace orlune::platform {
namespace {

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view skipSpace(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  return s;
}

// At most one sign: from_chars takes a "-" itself, so a "+" is dropped only when no
// second sign follows it.
std::string_view withoutPlus(std::string_view s) {
  // "+7" becomes "7", but "+-7" and "++7" keep their plus sign, so from_chars rejects them and the
  // reading is 0.
  if (s.size() > 1 && s.front() == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
  return s;
}

std::int64_t leadingInteger(std::string_view s) {
  s = withoutPlus(skipSpace(s));
  std::int64_t out = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // A number too long to fit saturates by its sign: "99999999999999999999" reads as the int64
  // maximum, and with a leading minus as the minimum.
  if (ec == std::errc::result_out_of_range) {
    return (!s.empty() && s.front() == '-') ? std::numeric_limits<std::int64_t>::min()
                                            : std::numeric_limits<std::int64_t>::max();
  }
  return ec == std::errc() ? out : 0;
}

double leadingReal(std::string_view s) {
  s = withoutPlus(skipSpace(s));
  double out = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() ? out : 0.0;
}

template <class T>
bool sameShared(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b) {
  // Pointer equality spares the deep compare when both share one object; for DeferredData the deep
  // compare makes the bytes of both if they are not made yet.
  return a == b || *a == *b;
}

}  // namespace

void DeferredData::make() const {
  std::lock_guard lock(mutex_);
  // A relaxed load is enough here because the mutex orders it after any earlier make's store. If
  // make_ throws, ready_ stays false and make_ stays set, so the next read tries again.
  if (ready_.load(std::memory_order_relaxed)) return;
  data_ = make_();
  make_ = nullptr;  // what it captured is no longer needed
  ready_.store(true, std::memory_order_release);
}

Value::~Value() = default;

bool identical(const Value& a, const Value& b) {
  if (a.v_.index() != b.v_.index()) return false;
  // For the shared kinds, this == compares the shared_ptr itself, so it is true only for copies of
  // one Value and never reads deferred bytes.
  return std::visit(
      [&b](const auto& x) { return x == std::get<std::decay_t<decltype(x)>>(b.v_); }, a.v_);
}

bool operator==(const Value& a, const Value& b) {
  if (a.v_.index() != b.v_.index()) return false;
  return std::visit(
      [&b](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b.v_);
        if constexpr (std::is_arithmetic_v<T>) {
          return x == y;
        } else {
          return sameShared(x, y);
        }
      },
      a.v_);
}

Value stringArrayValue(const std::vector<std::string>& strings) {
  Array a;
  a.reserve(strings.size());
  for (const auto& s : strings) a.emplace_back(s);
  return Value(std::move(a));
}

std::optional<std::int64_t> checkedIntegerFromDouble(double d) {
  // 2^63 is exactly representable; every finite double below it in magnitude fits.
  constexpr double limit = 9223372036854775808.0;
  // -2^63 passes, since only values below it are refused, and it is exactly int64's minimum; 2^63
  // is refused.
  if (!std::isfinite(d) || d >= limit || d < -limit) return std::nullopt;
  return static_cast<std::int64_t>(d);
}

bool boolReading(const Value& v) {
  if (auto b = v.get<bool>()) return *b;
  if (auto i = v.get<std::int64_t>()) return *i != 0;
  if (auto d = v.get<double>()) return *d != 0.0 && !std::isnan(*d);
  if (auto s = v.get<std::string>()) {
    auto lower = lowerAscii(skipSpace(*s));
    if (lower == "yes" || lower == "true") return true;
    // After lower-casing, "YES" matches too. Otherwise the string must start with a non-zero
    // integer, so " 2" is true and "0.5" is false.
    return leadingInteger(lower) != 0;
  }
  return false;
}

std::int64_t integerReading(const Value& v) {
  if (auto b = v.get<bool>()) return *b ? 1 : 0;
  if (auto i = v.get<std::int64_t>()) return *i;
  if (auto d = v.get<double>()) return checkedIntegerFromDouble(*d).value_or(0);
  if (auto s = v.get<std::string>()) return leadingInteger(*s);
  return 0;
}

double realReading(const Value& v) {
  if (auto b = v.get<bool>()) return *b ? 1.0 : 0.0;
  if (auto i = v.get<std::int64_t>()) return static_cast<double>(*i);
  if (auto d = v.get<double>()) return *d;
  if (auto s = v.get<std::string>()) return leadingReal(*s);
  return 0.0;
}

std::optional<std::string> stringReading(const Value& v) {
  if (auto s = v.get<std::string>()) return *s;
  if (auto i = v.get<std::int64_t>()) return std::to_string(*i);
  if (auto d = v.get<double>()) {
    char buf[32];
    // to_chars writes the shortest form that reads back as the same double, such as "0.1" or
    // "1e+300".
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, *d);
    return std::string(buf, ptr);
  }
  if (auto b = v.get<bool>()) return std::string(*b ? "1" : "0");
  return std::nullopt;
}

std::optional<std::vector<std::string>> stringArrayReading(const Value& v) {
  auto a = v.get<Array>();
  if (!a) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(a->size());
  for (const auto& e : *a) {
    auto s = e.get<std::string>();
    // A single non-string element makes the whole reading absent.
    if (!s) return std::nullopt;
    out.push_back(*s);
  }
  return out;
}

std::optional<std::int64_t> numberIntegerValue(const Value& v) {
  if (auto b = v.get<bool>()) return *b ? 1 : 0;
  if (auto i = v.get<std::int64_t>()) return *i;
  if (auto d = v.get<double>()) return checkedIntegerFromDouble(*d);
  return std::nullopt;
}

}  // namespace orlune::platform
