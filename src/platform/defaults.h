#pragma once
// The user-defaults store: typed values with a registered-defaults layer that is never
// written out, a change notification after every write, and reads that are safe and
// cheap from any thread (the event taps read settings on every event).
//
// A write only updates memory and notifies; the stored layer is written out later, on
// a serial background queue, once writes have paused (at most a second after the first
// unsaved one), so a caller never waits for the disk however large the store is.

#include <atomic>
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

class Dispatch;
class NotificationCenter;
class SerialQueue;
class WorkItem;

// Where the stored layer lives between runs.
class DefaultsPersistence {
 public:
  virtual ~DefaultsPersistence() = default;
  virtual Dictionary load() = 0;
  // Writes the whole stored layer; false when it could not be written. Called on the
  // store's save queue, one save at a time.
  virtual bool save(const Dictionary& stored) = 0;
};

class UserDefaults {
 public:
  static constexpr std::string_view didChangeNotification = "UserDefaultsDidChange";
  // A save waits for writes to pause this long...
  static constexpr double saveQuietPeriod = 0.1;
  // ...but never longer than this after the first unsaved write.
  static constexpr double saveLatestDelay = 1.0;
  // Values nested deeper than this are refused: the settings file could not be read back.
  static constexpr int maxNesting = 200;

  // persistence may be null: an in-memory store. Timers and the save queue come from
  // the centre's dispatch.
  UserDefaults(NotificationCenter& center, std::unique_ptr<DefaultsPersistence> persistence);
  // Flushes.
  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  // Registered values answer reads of keys the user never wrote; never stored.
  void registerDefaults(const Dictionary& defaults);

  // Every write posts didChangeNotification (object: this store), also when unchanged.
  // A write that could not be stored and read back (a key that is not UTF-8, anywhere
  // in the value too, or a value nested deeper than maxNesting) is refused and logged:
  // nothing changes and nothing is posted.
  void set(std::string_view key, Value value);
  void remove(std::string_view key);

  // Writes out what is not saved yet and waits for it (shut-down). A save that failed
  // is tried again here and at the next write.
  void flush();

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

  // A value decoded from the store and kept until the store's next change, for readers
  // on the event path: the answers are those of reading at each decision, without
  // decoding again for every event. One slot per reading thread (thread_local), as the
  // slot itself is not locked.
  template <class T>
  struct Decoded {
    std::uint64_t store = 0;
    std::uint64_t revision = 0;
    T value{};
  };
  // The slot's value, decoded again by decode() (which reads the store) when the store
  // changed since, or the slot belongs to another store.
  template <class T, class Decode>
  const T& decoded(Decoded<T>& slot, Decode&& decode) const {
    const std::uint64_t revision = revision_.load(std::memory_order_acquire);
    if (slot.store == instance_ && slot.revision == revision) return slot.value;
    // Read after the revision: a change in between only makes the next read decode again.
    slot.value = decode();
    slot.store = instance_;
    slot.revision = revision;
    return slot.value;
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
  void changed(std::string_view key, const std::optional<Value>& value);
  void scheduleSave();
  void saveTimerFired();
  void saveIfNeeded();

  NotificationCenter& center_;
  Dispatch& dispatch_;
  std::unique_ptr<DefaultsPersistence> persistence_;
  std::shared_ptr<SerialQueue> saveQueue_;
  // Jobs still queued when the store goes find it gone.
  std::shared_ptr<std::atomic<bool>> alive_;

  mutable std::shared_mutex mutex_;  // guards stored_, registered_, generation_
  Dictionary stored_;
  Dictionary registered_;
  std::uint64_t generation_ = 0;  // counts writes
  // Counts every change of an answer (registered defaults included), for Decoded slots;
  // changed under the write lock.
  std::atomic<std::uint64_t> revision_{1};
  // Tells stores apart, one made where another was.
  const std::uint64_t instance_;

  std::mutex scheduleMutex_;  // guards the save timer's state
  std::shared_ptr<WorkItem> saveTimer_;
  double firstUnsaved_ = 0;
  double lastWrite_ = 0;

  std::mutex saveMutex_;  // one save at a time; guards savedGeneration_
  std::uint64_t savedGeneration_ = 0;

  WriteObserver writeObserver_;
};

}  // namespace orlune::platform
