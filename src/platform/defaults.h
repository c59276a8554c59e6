#pragma once
// The user-defaults store: typed values with a registered-defaults layer that is never
// written out, a change notification after every write, and reads that are safe and
// cheap from any thread (the event taps read settings on every event).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/value.h"

namespace orlune::platform {

class NotificationCenter;

// Where the stored layer lives between runs.
class DefaultsPersistence {
 public:
  virtual ~DefaultsPersistence() = default;
  virtual Dictionary load() = 0;
  // Writes the whole stored layer; false when it could not be written.
  virtual bool save(const Dictionary& stored) = 0;
};

class UserDefaults {
 public:
  static constexpr std::string_view didChangeNotification = "UserDefaultsDidChange";

  // persistence may be null: an in-memory store.
  UserDefaults(NotificationCenter& center, std::unique_ptr<DefaultsPersistence> persistence);
  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  // Registered values answer reads of keys the user never wrote; never stored.
  void registerDefaults(const Dictionary& defaults);

  // Every write posts didChangeNotification (object: this store), also when unchanged.
  void set(std::string_view key, Value value);
  void remove(std::string_view key);

  // Hears every write (value) and removal (absent), after it took effect; for a
  // scenario's record of what the program wrote.
  using WriteObserver = std::function<void(std::string_view key, const std::optional<Value>&)>;
  void setWriteObserver(WriteObserver observer) { writeObserver_ = std::move(observer); }

  // Calls f with the stored value, else the registered one, else null, under the read
  // lock and without copying it (readers on the event path must not allocate). f must
  // not write to the store.
  template <class F>
  auto read(std::string_view key, F&& f) const {
    std::shared_lock lock(mutex_);
    const Value* v = find(key);
    return f(v);
  }

  // The stored value, else the registered one.
  std::optional<Value> object(std::string_view key) const;
  // Only what the user stored.
  std::optional<Value> storedObject(std::string_view key) const;
  Dictionary storedSnapshot() const;

  bool boolean(std::string_view key) const;          // absent: false
  std::int64_t integer(std::string_view key) const;  // absent: 0
  double real(std::string_view key) const;           // absent: 0
  std::optional<std::string> string(std::string_view key) const;
  std::optional<Data> data(std::string_view key) const;
  std::optional<Array> array(std::string_view key) const;
  std::optional<Dictionary> dictionary(std::string_view key) const;
  std::optional<std::vector<std::string>> stringArray(std::string_view key) const;

 private:
  const Value* find(std::string_view key) const;
  void persistAndNotify(std::string_view key, const std::optional<Value>& value);

  NotificationCenter& center_;
  std::unique_ptr<DefaultsPersistence> persistence_;
  mutable std::shared_mutex mutex_;
  std::mutex saveMutex_;
  Dictionary stored_;
  Dictionary registered_;
  WriteObserver writeObserver_;
};

}  // namespace orlune::platform
