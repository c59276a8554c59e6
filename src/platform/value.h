#pragma once
// A stored settings value: the kinds the user-defaults store keeps, and the one
// place where a value of one kind is read as another.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace orlune::platform {

class Value;
using Data = std::vector<std::uint8_t>;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value, std::less<>>;

// Bytes that may be made only when first read, on whichever thread reads them: a store
// can take a large value at once and leave the work of making it to its save queue.
class DeferredData {
 public:
  explicit DeferredData(Data bytes) : data_(std::move(bytes)), ready_(true) {}
  // make must be safe to call on any thread; it runs at most once, unless it throws.
  explicit DeferredData(std::function<Data()> make) : make_(std::move(make)) {}
  DeferredData(const DeferredData&) = delete;
  DeferredData& operator=(const DeferredData&) = delete;

  const Data& get() const {
    if (!ready_.load(std::memory_order_acquire)) make();
    return data_;
  }
  friend bool operator==(const DeferredData& a, const DeferredData& b) {
    return a.get() == b.get();
  }

 private:
  void make() const;
  mutable std::mutex mutex_;
  mutable std::function<Data()> make_;
  mutable Data data_;
  mutable std::atomic<bool> ready_{false};
};

// A value never changes once made, so copies share strings, bytes, arrays and
// dictionaries instead of copying them: a snapshot of a store that holds a library of
// many megabytes costs a few reference counts.
class Value {
 public:
  enum class Kind { boolean, integer, real, string, data, array, dictionary };

  Value() : v_(false) {}
  Value(bool b) : v_(b) {}                            // NOLINT(google-explicit-constructor)
  Value(int i) : v_(std::int64_t{i}) {}               // NOLINT
  Value(std::int64_t i) : v_(i) {}                    // NOLINT
  Value(double d) : v_(d) {}                          // NOLINT
  Value(const char* s) : Value(std::string(s)) {}     // NOLINT
  Value(std::string s) : v_(shared(std::move(s))) {}  // NOLINT
  Value(Data d) : v_(std::make_shared<const DeferredData>(std::move(d))) {}  // NOLINT
  // Data made when first read.
  static Value deferred(std::function<Data()> make) {
    Value v;
    v.v_ = std::make_shared<const DeferredData>(std::move(make));
    return v;
  }
  Value(Array a) : v_(shared(std::move(a))) {}        // NOLINT
  Value(Dictionary d) : v_(shared(std::move(d))) {}   // NOLINT
  ~Value();
  Value(const Value&) = default;
  Value(Value&&) noexcept = default;
  Value& operator=(const Value&) = default;
  Value& operator=(Value&&) noexcept = default;

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool isNumber() const { return kind() == Kind::integer || kind() == Kind::real; }

  template <class T>
  const T* get() const {
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::int64_t> ||
                  std::is_same_v<T, double>) {
      return std::get_if<T>(&v_);
    } else if constexpr (std::is_same_v<T, Data>) {
      auto p = std::get_if<std::shared_ptr<const DeferredData>>(&v_);
      return p ? &(*p)->get() : nullptr;
    } else {
      auto p = std::get_if<std::shared_ptr<const T>>(&v_);
      return p ? p->get() : nullptr;
    }
  }

  friend bool operator==(const Value& a, const Value& b);
  // The same value object (a copy of it, not an equal one); never makes deferred data.
  friend bool identical(const Value& a, const Value& b);

 private:
  template <class T>
  static std::shared_ptr<const T> shared(T&& v) {
    return std::make_shared<const T>(std::move(v));
  }

  std::variant<bool, std::int64_t, double, std::shared_ptr<const std::string>,
               std::shared_ptr<const DeferredData>, std::shared_ptr<const Array>,
               std::shared_ptr<const Dictionary>>
      v_;
};

Value stringArrayValue(const std::vector<std::string>& strings);

// Readings of one kind as another, as the platform's store performs them.
// Boolean: numbers are true when non-zero; strings "YES"/"true" (any case) or a
// non-zero number are true; everything else is false.
bool boolReading(const Value& v);
// Integer: numbers truncated toward zero; a double that is not finite or outside the
// 64-bit range is not accepted (0); a Boolean is 0 or 1; a string is read as a leading
// decimal integer (0 when none). Never undefined behaviour on outside input.
std::int64_t integerReading(const Value& v);
// Real: numbers as they are; a Boolean 0 or 1; a string's leading decimal number.
double realReading(const Value& v);
// String: strings as they are, numbers in decimal; anything else is absent.
std::optional<std::string> stringReading(const Value& v);
// An array whose every element is a string; otherwise absent.
std::optional<std::vector<std::string>> stringArrayReading(const Value& v);
// The integer value of a number object (integer, double or Boolean): absent for any
// other kind and for a double that is not finite or does not fit in 64 bits.
std::optional<std::int64_t> numberIntegerValue(const Value& v);
// A double converted to a 64-bit integer by truncation, when finite and in range.
std::optional<std::int64_t> checkedIntegerFromDouble(double d);

}  // namespace orlune::platform
