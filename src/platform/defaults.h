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
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/subscription.h"
#include "platform/value.h"

namespace orlune::platform {

class Dispatch;
class FileWatch;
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
  // Whether the value is kept in a file of its own, which holds it as it was read.
  virtual bool keepsApart(std::string_view /*key*/, const Value& /*value*/) const { return false; }
  // Moves aside the file of its own of a value its reader could not read (as load does
  // with a file it cannot read, and saying so: atStart, the program starts without it;
  // else it writes the value it holds in its place), so that no save writes over it.
  // False when the value is not kept apart (see keepsApart): the reader keeps the bytes.
  virtual bool setAsideUnreadable(std::string_view /*key*/, const Value& /*value*/,
                                  bool /*atStart*/) {
    return false;
  }
  // The folder the stored layer's files are in, empty when it has none, and whether a
  // name in it is one of them.
  virtual std::filesystem::path folder() const { return {}; }
  virtual bool isStoredFile(std::string_view /*name*/) const { return false; }
  // The whole stored layer as another writer left it, when its files changed since this
  // process last read or wrote them (its own writes are no change); absent otherwise.
  // mustSave: something unreadable was set aside, and the layer must be written again.
  // Called on the save queue, before every save too, one call at a time with saves.
  virtual std::optional<Dictionary> loadIfChanged(bool& /*mustSave*/) { return std::nullopt; }

  // Other processes of the user (the program on another display) save the same files.
  // Each takes this lock to read, merge and write them, and lets go at once after, so no
  // save lands between another's read and its write. Never waits: busy while another
  // process holds it. `why` says why it was not taken (failed: as a save's failure is
  // said). Called one at a time with saves.
  // A lock for reading makes no folder: where there is none, there is nothing to read.
  enum class Lock { taken, busy, failed };
  enum class LockFor { reading, saving };
  virtual Lock lockFiles(LockFor /*purpose*/, std::string& /*why*/) { return Lock::taken; }
  virtual void unlockFiles() {}
  // Says that changes could not be saved (for a reason found by the store itself).
  virtual void tellNotSaved(const std::string& /*message*/) {}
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
  // A save that finds another process saving tries again this often...
  static constexpr double lockRetryInterval = 0.02;
  // ...and gives up after this long, saying so; the next change tries again. At start
  // and at shut-down, where nothing may be left unread or unsaved, the main thread waits
  // for the lock instead, at most this long (a save holds it for milliseconds).
  static constexpr double lockPatience = 3.0;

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
  // A stored value that its reader cannot read: when the persistence keeps it in a file
  // of its own, that file is moved aside (and said) and the key removed, as a removal.
  // False, and nothing changes, when it does not.
  bool setAsideUnreadable(std::string_view key);

  // Writes out what is not saved yet and waits for it (shut-down). A save that failed
  // is tried again here and at the next write.
  void flush();

  // Another process (the program on a second display, a hand edit) may replace the
  // stored files. Watched, they are read again once changes pause, and a save never
  // writes over files that changed since they were read: under the persistence's lock it
  // reads them first, and when they changed it lets go, merges, and saves again. What was
  // read is merged with this process's own changes not yet saved, then posted as any
  // change is. A key without a merge of its own takes the other writer's value, unless
  // it was written here since the last save that landed.
  static constexpr double reloadDelay = 0.05;
  // Main thread; the watch must outlive the store.
  void watchStoredFiles(FileWatch& watch);
  // Reads the files again now when they changed (main thread). False when they could
  // not be looked at now; a later call does.
  bool reloadIfChanged();
  struct Merged {
    std::optional<Value> value;  // absent: the key is removed
    bool keepsOwn = false;       // it holds changes of this process, to be saved
    bool theirsUnreadable = false;  // the other writer's value is to be set aside
  };
  // theirs: the other writer's value; savedGeneration: that of the last save that landed.
  using Merge =
      std::function<Merged(const std::optional<Value>& theirs, std::uint64_t savedGeneration)>;
  // Main thread; an empty merge removes the key's own.
  void setMerge(std::string_view key, Merge merge);
  // Counts writes: after a write, that write's generation.
  std::uint64_t generation() const;
  // The generation of the last save that landed.
  std::uint64_t savedGeneration() const { return savedGeneration_.load(std::memory_order_acquire); }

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
  // Queues a save now: this process's changes are merged and wait for nothing else.
  void saveSoon();
  void saveIfNeeded();
  enum class SaveOutcome { saved, unchanged, mergeFirst, lockBusy, failed };
  // One read and write of the files under their lock, saveMutex_ held; `why` says why
  // the lock was not taken.
  SaveOutcome trySave(std::string& why);
  // Reads what another writer left into reloaded_, under the lock; saveMutex_ held. False
  // when another process holds the lock.
  bool readTheirs(bool& mustSave);
  // The lock, tried until it is taken or `patience` seconds went by (0: tried once).
  DefaultsPersistence::Lock lockFiles(DefaultsPersistence::LockFor purpose, double patience,
                                      std::string& why);
  // Tries the save again a moment later while another process holds the lock; gives up,
  // saying so, once the lock has been busy for lockPatience.
  void retryWhileLocked(const std::string& why);
  void startWatching();
  // Runs on the main queue: merges what another writer left, read by a check or a save.
  void applyReloaded();
  // Whether the result keeps changes of this process's own, to be saved.
  bool merge(const Dictionary& theirs, std::uint64_t savedGeneration);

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

  std::mutex scheduleMutex_;  // guards the save timer's state and the lock's retry
  std::shared_ptr<WorkItem> saveTimer_;
  double firstUnsaved_ = 0;
  double lastWrite_ = 0;
  std::shared_ptr<WorkItem> lockRetry_;
  std::optional<double> lockBusySince_;

  std::mutex saveMutex_;  // one save at a time; guards reloaded_ and writes of savedGeneration_
  std::atomic<std::uint64_t> savedGeneration_{0};
  // What another writer left, read and not merged yet: no save until it is.
  std::optional<Dictionary> reloaded_;
  std::uint64_t reloads_ = 0;
  // Stored values that could not be read, to be set aside by the next save that holds the
  // lock (and has found the files unchanged since they were read).
  struct Unreadable {
    std::string key;
    Value value;
    bool atStart;
  };
  std::vector<Unreadable> unreadable_;

  // The generation of each key's last write; guarded by mutex_.
  std::map<std::string, std::uint64_t, std::less<>> writtenAt_;
  // Main thread only:
  std::map<std::string, Merge, std::less<>> merges_;
  FileWatch* fileWatch_ = nullptr;
  Subscription watchSubscription_;
  std::atomic<bool> watching_{false};
  std::shared_ptr<WorkItem> reloadTimer_;

  WriteObserver writeObserver_;
};

}  // namespace orlune::platform
