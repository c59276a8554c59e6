/*
 * Implements the user-defaults store: a stored layer over registered defaults behind a shared
 * mutex, with writes that notify at once and saves deferred to a serial queue. scheduleSave arms a
 * timer that saveTimerFired pushes back until writes pause. saveIfNeeded then runs trySave under
 * saveMutex_, which takes the persistence's cross-process lock and reads what another writer left.
 * If the files changed, that read goes to applyReloaded on the main queue; otherwise a snapshot is
 * written. merge combines both sides key by key, using per-key write generations against the last
 * saved generation. flush repeats merge and save at shut-down until nothing is left or
 * lockPatience runs out.
 */
#include "platform/defaults.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "platform/dispatch.h"
#include "platform/feedback.h"
#include "platform/file_watch.h"
#include "platform/notifications.h"
#include "platform/services.h"
#include "platform/text.h"

namespace orlune::platform {

namespace {

void logError(const std::string& message) {
  if (auto* logger = services().logger) logger->log(LogLevel::error, "orlune", "defaults", message);
}

// A save that failed for a reason the persistence has said.
void logNotSaved() {
  logError("settings could not be saved; they will be saved again at the next change");
}

// Why a value cannot be stored so that it reads back the same; empty when it can.
std::string unstorable(const Value& value, int depth) {
  // The depth check comes before the type test, so any value at depth 201 is refused, whatever its
  // kind. The top value is depth 0, so 201 enclosing containers is one too many.
  if (depth > UserDefaults::maxNesting) return "it is nested too deeply";
  if (auto a = value.get<Array>()) {
    for (const auto& e : *a)
      if (auto why = unstorable(e, depth + 1); !why.empty()) return why;
  } else if (auto d = value.get<Dictionary>()) {
    for (const auto& [k, e] : *d) {
      // Only dictionary keys are checked for UTF-8 here; strings held as values are not looked at.
      if (!text::isValidUtf8(k)) return "it holds a key that is not UTF-8";
      if (auto why = unstorable(e, depth + 1); !why.empty()) return why;
    }
  }
  return {};
}

std::uint64_t nextInstance() {
  // The first store gets instance 1. A fresh Decoded slot has store 0, so it never matches any
  // store and decodes on first use.
  static std::atomic<std::uint64_t> count{0};
  return ++count;
}

}  // namespace

UserDefaults::UserDefaults(NotificationCenter& center,
                           std::unique_ptr<DefaultsPersistence> persistence)
    : center_(center),
      dispatch_(center.dispatch()),
      persistence_(std::move(persistence)),
      alive_(std::make_shared<std::atomic<bool>>(true)),
      instance_(nextInstance()) {
  if (!persistence_) return;
  // Not read while another process saves: what it replaces would be set aside as
  // unreadable. A lock that cannot be had leaves the files to be read as they are.
  std::string why;
  // This is the member lockFiles with patience, which retries every 5 ms for up to lockPatience (3
  // s). The load runs whether or not the lock was taken, and only a lock that was taken is
  // released.
  const bool locked = lockFiles(DefaultsPersistence::LockFor::reading, lockPatience, why) ==
                      DefaultsPersistence::Lock::taken;
  stored_ = persistence_->load();
  if (locked) persistence_->unlockFiles();
  saveQueue_ = dispatch_.makeSerialQueue("orlune.settings-save");
}

UserDefaults::~UserDefaults() {
  // Pending timers are cancelled first so none fires into a store being torn down. flush then
  // saves synchronously, and only after that is alive_ cleared so that queued jobs holding the
  // shared flag do nothing.
  if (reloadTimer_) reloadTimer_->cancel();
  {
    std::lock_guard lock(scheduleMutex_);
    if (lockRetry_) lockRetry_->cancel();
  }
  watchSubscription_.reset();
  flush();
  alive_->store(false, std::memory_order_release);
}

void UserDefaults::registerDefaults(const Dictionary& defaults) {
  std::unique_lock lock(mutex_);
  for (const auto& [k, v] : defaults) registered_.insert_or_assign(k, v);
  // Bumping revision_ makes every Decoded slot decode again. generation_ is left alone because
  // registered values are never saved.
  revision_.fetch_add(1, std::memory_order_release);
}

void UserDefaults::set(std::string_view key, Value value) {
  std::string why = text::isValidUtf8(key) ? unstorable(value, 0) : "its key is not UTF-8";
  if (!why.empty()) {
    logError("the setting \"" + text::sanitizedUtf8(key) + "\" was not written: " + why);
    return;
  }
  std::optional<Value> written;
  // The observer's copy is taken before the value is moved into stored_, and only when an observer
  // exists.
  if (writeObserver_) written = value;
  {
    std::unique_lock lock(mutex_);
    stored_.insert_or_assign(std::string(key), std::move(value));
    // merge compares this generation with the last saved one to tell this process's unsaved writes
    // apart. For example, with a save landed at generation 5, this write makes 6 and the key
    // counts as its own.
    writtenAt_.insert_or_assign(std::string(key), ++generation_);
    revision_.fetch_add(1, std::memory_order_release);
  }
  changed(key, written);
}

void UserDefaults::remove(std::string_view key) {
  {
    std::unique_lock lock(mutex_);
    // Removing an absent key still bumps the generation, records the key in writtenAt_ and
    // notifies. A later merge therefore keeps the removal over the other writer's value.
    if (auto it = stored_.find(key); it != stored_.end()) stored_.erase(it);
    writtenAt_.insert_or_assign(std::string(key), ++generation_);
    revision_.fetch_add(1, std::memory_order_release);
  }
  changed(key, std::nullopt);
}

bool UserDefaults::setAsideUnreadable(std::string_view key) {
  if (!persistence_) return false;
  auto value = storedObject(key);
  if (!value) return false;
  {
    // Not while a save writes the same file.
    std::lock_guard saving(saveMutex_);
    // A value not kept in a file of its own cannot be set aside, and the store is left unchanged.
    if (!persistence_->keepsApart(key, *value)) return false;
    // Now, unless another process saves: then by the next save, before it writes.
    std::string why;
    if (persistence_->lockFiles(DefaultsPersistence::LockFor::reading, why) ==
        DefaultsPersistence::Lock::taken) {
      (void)persistence_->setAsideUnreadable(key, *value, true);
      persistence_->unlockFiles();
    } else {
      // Queued with atStart true. trySave sets it aside once it holds the lock and finds the files
      // unchanged since they were read.
      unreadable_.push_back({std::string(key), *value, true});
    }
  }
  remove(key);
  return true;
}

void UserDefaults::changed(std::string_view key, const std::optional<Value>& value) {
  scheduleSave();
  if (writeObserver_) writeObserver_(key, value);
  // Posted for every write, also when the value did not change.
  center_.post(std::string(didChangeNotification), this);
}

void UserDefaults::scheduleSave() {
  if (!persistence_) return;
  const double now = dispatch_.now();
  std::lock_guard lock(scheduleMutex_);
  lastWrite_ = now;
  // With a timer already armed, only lastWrite_ moves. For writes at 0, 0.05 and 0.12 s, the timer
  // fires at 0.1 s, computes due = min(0.12 + 0.1, 0 + 1.0) = 0.22 and rearms for 0.12 s.
  if (saveTimer_) return;
  firstUnsaved_ = now;
  saveTimer_ = dispatch_.asyncAfter(saveQuietPeriod, [this] { saveTimerFired(); });
}

void UserDefaults::saveTimerFired() {
  const double now = dispatch_.now();
  {
    std::lock_guard lock(scheduleMutex_);
    // Writes every 0.05 s would push lastWrite_ on forever; the firstUnsaved_ term caps the wait,
    // so the save still comes at 1.0 s.
    const double due = std::min(lastWrite_ + saveQuietPeriod, firstUnsaved_ + saveLatestDelay);
    // A hair of slack for clock arithmetic in doubles.
    if (now + 1e-9 < due) {
      saveTimer_ = dispatch_.asyncAfter(due - now, [this] { saveTimerFired(); });
      return;
    }
    // Cleared before the save is queued, so a write made during the save arms a new timer and
    // starts a new firstUnsaved_.
    saveTimer_.reset();
  }
  // alive is a shared_ptr copy, so the flag outlives the store and a job left over after
  // destruction sees false.
  saveQueue_->async([this, alive = alive_] {
    if (alive->load(std::memory_order_acquire)) saveIfNeeded();
  });
}

void UserDefaults::saveSoon() {
  saveQueue_->async([this, alive = alive_] {
    if (alive->load(std::memory_order_acquire)) saveIfNeeded();
  });
}

void UserDefaults::saveIfNeeded() {
  std::string why;
  SaveOutcome outcome;
  {
    std::lock_guard saving(saveMutex_);
    outcome = trySave(why);
  }
  // lockBusySince_ is left set on this path so that retryWhileLocked measures patience from the
  // first busy attempt.
  if (outcome == SaveOutcome::lockBusy) {
    retryWhileLocked(why);
    return;
  }
  {
    std::lock_guard lock(scheduleMutex_);
    lockBusySince_.reset();
  }
  if (outcome == SaveOutcome::mergeFirst) {
    // The merge saves again.
    dispatch_.async([this, alive = alive_] {
      if (alive->load(std::memory_order_acquire)) applyReloaded();
    });
  } else if (outcome == SaveOutcome::saved && !watching_.load(std::memory_order_acquire)) {
    // A folder made by this save can be watched now.
    dispatch_.async([this, alive = alive_] {
      if (alive->load(std::memory_order_acquire)) startWatching();
    });
  } else if (outcome == SaveOutcome::failed) {
    logNotSaved();
  }
}

// A read that has not been merged yet blocks every save: nothing is written until applyReloaded
// clears reloaded_.
UserDefaults::SaveOutcome UserDefaults::trySave(std::string& why) {
  // What another writer left is merged first.
  if (reloaded_) return SaveOutcome::mergeFirst;
  switch (persistence_->lockFiles(DefaultsPersistence::LockFor::saving, why)) {
    case DefaultsPersistence::Lock::busy:
      return SaveOutcome::lockBusy;
    case DefaultsPersistence::Lock::failed:
      persistence_->tellNotSaved(why);
      return SaveOutcome::failed;
    case DefaultsPersistence::Lock::taken:
      break;
  }
  // Releases the cross-process lock on every return below, once it has been taken.
  struct Unlock {
    DefaultsPersistence& persistence;
    ~Unlock() { persistence.unlockFiles(); }
  } unlock{*persistence_};
  bool mustSave = false;
  // A change found under the lock is kept and nothing is written. The guard lets go of the lock,
  // and the merge later saves again.
  if (auto theirs = persistence_->loadIfChanged(mustSave)) {
    reloaded_ = std::move(theirs);
    ++reloads_;
    return SaveOutcome::mergeFirst;
  }
  // The files are those that were read: what could not be read of them can go aside.
  for (const auto& u : std::exchange(unreadable_, {}))
    (void)persistence_->setAsideUnreadable(u.key, u.value, u.atStart);
  Dictionary snapshot;
  std::uint64_t generation;
  {
    // Values are shared, not copied: this costs a reference count per key.
    std::shared_lock lock(mutex_);
    generation = generation_;
    // Nothing written since the last landed save gives unchanged, unless loadIfChanged set
    // mustSave, which forces a write even at the same generation.
    if (generation == savedGeneration_ && !mustSave) return SaveOutcome::unchanged;
    snapshot = stored_;
  }
  if (!persistence_->save(snapshot)) return SaveOutcome::failed;
  // This is the generation read before the snapshot was taken. Writes made after the snapshot have
  // higher generations and stay unsaved.
  savedGeneration_ = generation;
  return SaveOutcome::saved;
}

void UserDefaults::retryWhileLocked(const std::string& why) {
  const double now = dispatch_.now();
  {
    std::lock_guard lock(scheduleMutex_);
    // Patience counts from the first busy attempt. Retries come every 0.02 s, so about 150
    // attempts are made before giving up at 3 s.
    if (!lockBusySince_) lockBusySince_ = now;
    if (now - *lockBusySince_ < lockPatience) {
      // At most one retry is pending at a time.
      if (!lockRetry_) {
        lockRetry_ = dispatch_.asyncAfter(lockRetryInterval, [this, alive = alive_] {
          if (!alive->load(std::memory_order_acquire)) return;
          {
            std::lock_guard lock(scheduleMutex_);
            lockRetry_.reset();
          }
          // saveSoon queues the save at once, without the quiet period again.
          saveSoon();
        });
      }
      return;
    }
    lockBusySince_.reset();
  }
  // With lockPatience at 3.0 the message reads "3 seconds".
  persistence_->tellNotSaved("settings and snippets could not be saved for " +
                             std::to_string(static_cast<int>(lockPatience)) + " seconds: " + why +
                             "; they will be saved at the next change");
}

DefaultsPersistence::Lock UserDefaults::lockFiles(DefaultsPersistence::LockFor purpose,
                                                  double patience, std::string& why) {
  // Real time: at start and at shut-down nothing turns the dispatch's clock.
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::duration<double>(patience);
  for (;;) {
    const auto lock = persistence_->lockFiles(purpose, why);
    // taken or failed returns at once, and busy returns only once the deadline has passed. A
    // patience of 0 therefore tries exactly once.
    if (lock != DefaultsPersistence::Lock::busy || clock::now() >= deadline) return lock;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void UserDefaults::watchStoredFiles(FileWatch& watch) {
  fileWatch_ = &watch;
  startWatching();
}

void UserDefaults::startWatching() {
  // A store with no folder yet is not watched here. saveIfNeeded calls this again after a save,
  // once that save may have made the folder.
  if (!persistence_ || !fileWatch_ || watching_.load(std::memory_order_acquire)) return;
  const auto folder = persistence_->folder();
  if (folder.empty()) return;
  auto watch = fileWatch_->watchFolder(folder, [this](const std::string& name) {
    // A rename into place comes with other events: one read once they pause.
    if (!persistence_->isStoredFile(name) || reloadTimer_) return;
    // reloadTimer_ is cleared before the read, so a read that finds the lock busy can arm it
    // again. Events arriving within reloadDelay fold into this one read.
    reloadTimer_ = dispatch_.asyncAfter(reloadDelay, [this] {
      reloadTimer_.reset();
      reloadIfChanged();
    });
  });
  if (!watch) return;
  watchSubscription_ = std::move(*watch);
  watching_.store(true, std::memory_order_release);
}

void UserDefaults::setMerge(std::string_view key, Merge merge) {
  if (merge)
    merges_.insert_or_assign(std::string(key), std::move(merge));
  else if (auto it = merges_.find(key); it != merges_.end())
    merges_.erase(it);
}

std::uint64_t UserDefaults::generation() const {
  std::shared_lock lock(mutex_);
  return generation_;
}

bool UserDefaults::readTheirs(bool& mustSave) {
  // A read that is still unmerged is kept as it is rather than replaced, and it counts as read.
  if (reloaded_) return true;
  std::string why;
  const auto lock = persistence_->lockFiles(DefaultsPersistence::LockFor::reading, why);
  // Another process is saving: read once it is done. Without a lock at all (a folder
  // that cannot be written) the files can still be read.
  if (lock == DefaultsPersistence::Lock::busy) return false;
  if (auto theirs = persistence_->loadIfChanged(mustSave)) {
    reloaded_ = std::move(theirs);
    ++reloads_;
  }
  // A failed lock still lets the files be read, and only a lock that was taken is released.
  if (lock == DefaultsPersistence::Lock::taken) persistence_->unlockFiles();
  return true;
}

bool UserDefaults::reloadIfChanged() {
  if (!persistence_) return true;
  bool mustSave = false;
  bool read;
  {
    std::lock_guard saving(saveMutex_);
    read = readTheirs(mustSave);
  }
  if (!read) {
    // A busy lock is retried after lockRetryInterval (0.02 s), with one retry pending at a time.
    if (!reloadTimer_) {
      reloadTimer_ = dispatch_.asyncAfter(lockRetryInterval, [this] {
        reloadTimer_.reset();
        reloadIfChanged();
      });
    }
    return false;
  }
  applyReloaded();
  // The generation is bumped so that generation_ differs from savedGeneration_, and the next
  // trySave writes the layer again.
  if (mustSave) {
    {
      std::unique_lock lock(mutex_);
      ++generation_;
    }
    scheduleSave();
  }
  return true;
}

void UserDefaults::applyReloaded() {
  Dictionary theirs;
  std::uint64_t saved = 0, reload = 0;
  {
    std::lock_guard saving(saveMutex_);
    if (!reloaded_) return;
    // A copy is taken so the merge runs without saveMutex_; the merge takes that lock again at its
    // end.
    theirs = *reloaded_;
    saved = savedGeneration_;
    reload = reloads_;
  }
  const bool keepsOwn = merge(theirs, saved);
  {
    std::lock_guard saving(saveMutex_);
    // Cleared only when no newer read arrived during the merge. Otherwise the newer read stays for
    // the next merge.
    if (reloads_ == reload) reloaded_.reset();
  }
  // Saved at once, now that a save finds nothing left to merge: the changes it keeps
  // waited for this merge alone.
  if (keepsOwn) saveSoon();
}

bool UserDefaults::merge(const Dictionary& theirs, std::uint64_t saved) {
  Dictionary ours;
  std::map<std::string, std::uint64_t, std::less<>> written;
  {
    std::shared_lock lock(mutex_);
    ours = stored_;
    written = writtenAt_;
  }
  std::set<std::string, std::less<>> keys;
  for (const auto& [k, v] : ours) keys.insert(k);
  for (const auto& [k, v] : theirs) keys.insert(k);

  Dictionary result;
  bool keepsOwn = false, changed = false;
  std::vector<std::pair<std::string, Value>> unreadable;
  for (const auto& key : keys) {
    const auto o = ours.find(key);
    const auto t = theirs.find(key);
    const std::optional<Value> mine = o != ours.end() ? std::optional(o->second) : std::nullopt;
    const std::optional<Value> other =
        t != theirs.end() ? std::optional(t->second) : std::nullopt;
    Merged merged;
    if (mine && other && identical(*mine, *other)) {
      merged.value = other;  // the same on both sides
    } else if (auto m = merges_.find(key); m != merges_.end()) {
      // A key's own merge sees only the other writer's value and the saved generation; it reads
      // this process's value itself if it needs it.
      merged = m->second(other, saved);
    } else {
      const auto w = written.find(key);
      // Example: with the last landed save at 5, a key written at 7 keeps this process's value,
      // while one written at 4 takes the other writer's.
      const bool own = w != written.end() && w->second > saved;
      const bool same = mine ? other && *mine == *other : !other;
      merged.value = own ? mine : other;
      // An own write equal to the other side's value leaves nothing to save.
      merged.keepsOwn = own && !same;
    }
    keepsOwn = keepsOwn || merged.keepsOwn;
    if (merged.theirsUnreadable && other) unreadable.emplace_back(key, *other);
    // changed means the result differs from this process's value, and only then is a notification
    // posted.
    if (mine ? !merged.value || !identical(*mine, *merged.value) : merged.value.has_value())
      changed = true;
    if (merged.value) result.emplace(key, std::move(*merged.value));
  }

  std::uint64_t generation = 0;
  {
    std::unique_lock lock(mutex_);
    stored_ = std::move(result);
    generation = ++generation_;
    revision_.fetch_add(1, std::memory_order_release);
  }
  {
    // When no save landed during the merge and nothing of this process's own was kept, the merge's
    // generation counts as saved. trySave then finds nothing to write back of what was just read.
    std::lock_guard saving(saveMutex_);
    for (auto& [key, value] : unreadable) unreadable_.push_back({key, std::move(value), false});
    // Nothing of this process's own left to write: the files hold it all.
    if (!keepsOwn && savedGeneration_ == saved) savedGeneration_ = generation;
  }
  if (changed) center_.post(std::string(didChangeNotification), this);
  return keepsOwn;
}

void UserDefaults::flush() {
  if (!persistence_) return;
  {
    std::lock_guard lock(scheduleMutex_);
    if (saveTimer_) saveTimer_->cancel();
    saveTimer_.reset();
    if (lockRetry_) lockRetry_->cancel();
    lockRetry_.reset();
    lockBusySince_.reset();
  }
  // Another writer's changes are merged before the last save, so that it keeps them;
  // those of one that saves in between are merged in turn. Here the main thread waits
  // for another process's save, lockPatience at most: there is no later save.
  const bool onMain = dispatch_.isMainThread();
  using clock = std::chrono::steady_clock;
  // Off the main thread a mergeFirst outcome ends the loop, because only the main thread runs
  // applyReloaded here.
  const auto deadline = clock::now() + std::chrono::duration<double>(lockPatience);
  for (;;) {
    if (onMain) applyReloaded();
    std::string why;
    SaveOutcome outcome = SaveOutcome::unchanged;
    // Run synchronously on the save queue so that it orders after any save already queued there.
    saveQueue_->sync([&] {
      std::lock_guard saving(saveMutex_);
      outcome = trySave(why);
    });
    const bool again =
        outcome == SaveOutcome::lockBusy || (outcome == SaveOutcome::mergeFirst && onMain);
    if (!again) {
      if (outcome == SaveOutcome::failed) logNotSaved();
      return;
    }
    if (clock::now() >= deadline) {
      persistence_->tellNotSaved("settings and snippets could not be saved at shut-down: " +
                                 (outcome == SaveOutcome::lockBusy
                                      ? why
                                      : std::string("another process kept changing them")));
      return;
    }
    // mergeFirst loops again without sleeping, since the next pass merges first.
    if (outcome == SaveOutcome::lockBusy) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

const Value* UserDefaults::find(std::string_view key) const {
  // Takes no lock: callers such as read hold mutex_. Stored values shadow registered ones.
  if (auto it = stored_.find(key); it != stored_.end()) return &it->second;
  if (auto it = registered_.find(key); it != registered_.end()) return &it->second;
  return nullptr;
}

std::optional<Value> UserDefaults::object(std::string_view key) const {
  return read(key, [](const Value* v) { return v ? std::optional<Value>(*v) : std::nullopt; });
}

std::optional<Value> UserDefaults::storedObject(std::string_view key) const {
  std::shared_lock lock(mutex_);
  // Registered defaults are ignored here.
  if (auto it = stored_.find(key); it != stored_.end()) return it->second;
  return std::nullopt;
}

Dictionary UserDefaults::storedSnapshot() const {
  std::shared_lock lock(mutex_);
  return stored_;
}

bool UserDefaults::boolean(std::string_view key) const {
  // An absent key reads as false, and a present key is converted by boolReading.
  return read(key, [](const Value* v) { return v && boolReading(*v); });
}

std::int64_t UserDefaults::integer(std::string_view key) const {
  return read(key, [](const Value* v) { return v ? integerReading(*v) : std::int64_t{0}; });
}

double UserDefaults::real(std::string_view key) const {
  return read(key, [](const Value* v) { return v ? realReading(*v) : 0.0; });
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
  return read(key, [](const Value* v) { return v ? stringReading(*v) : std::nullopt; });
}

std::optional<Data> UserDefaults::data(std::string_view key) const {
  return read(key, [](const Value* v) -> std::optional<Data> {
    if (auto d = v ? v->get<Data>() : nullptr) return *d;
    return std::nullopt;
  });
}

std::optional<Array> UserDefaults::array(std::string_view key) const {
  return read(key, [](const Value* v) -> std::optional<Array> {
    if (auto a = v ? v->get<Array>() : nullptr) return *a;
    return std::nullopt;
  });
}

std::optional<Dictionary> UserDefaults::dictionary(std::string_view key) const {
  return read(key, [](const Value* v) -> std::optional<Dictionary> {
    if (auto d = v ? v->get<Dictionary>() : nullptr) return *d;
    return std::nullopt;
  });
}

std::optional<std::vector<std::string>> UserDefaults::stringArray(std::string_view key) const {
  return read(key, [](const Value* v) { return v ? stringArrayReading(*v) : std::nullopt; });
}

}  // namespace orlune::platform
