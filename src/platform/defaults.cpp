#include "platform/defaults.h"

#include <algorithm>
#include <mutex>
#include <set>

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

// Why a value cannot be stored so that it reads back the same; empty when it can.
std::string unstorable(const Value& value, int depth) {
  if (depth > UserDefaults::maxNesting) return "it is nested too deeply";
  if (auto a = value.get<Array>()) {
    for (const auto& e : *a)
      if (auto why = unstorable(e, depth + 1); !why.empty()) return why;
  } else if (auto d = value.get<Dictionary>()) {
    for (const auto& [k, e] : *d) {
      if (!text::isValidUtf8(k)) return "it holds a key that is not UTF-8";
      if (auto why = unstorable(e, depth + 1); !why.empty()) return why;
    }
  }
  return {};
}

std::uint64_t nextInstance() {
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
  stored_ = persistence_->load();
  saveQueue_ = dispatch_.makeSerialQueue("orlune.settings-save");
}

UserDefaults::~UserDefaults() {
  if (reloadTimer_) reloadTimer_->cancel();
  watchSubscription_.reset();
  flush();
  alive_->store(false, std::memory_order_release);
}

void UserDefaults::registerDefaults(const Dictionary& defaults) {
  std::unique_lock lock(mutex_);
  for (const auto& [k, v] : defaults) registered_.insert_or_assign(k, v);
  revision_.fetch_add(1, std::memory_order_release);
}

void UserDefaults::set(std::string_view key, Value value) {
  std::string why = text::isValidUtf8(key) ? unstorable(value, 0) : "its key is not UTF-8";
  if (!why.empty()) {
    logError("the setting \"" + text::sanitizedUtf8(key) + "\" was not written: " + why);
    return;
  }
  std::optional<Value> written;
  if (writeObserver_) written = value;
  {
    std::unique_lock lock(mutex_);
    stored_.insert_or_assign(std::string(key), std::move(value));
    writtenAt_.insert_or_assign(std::string(key), ++generation_);
    revision_.fetch_add(1, std::memory_order_release);
  }
  changed(key, written);
}

void UserDefaults::remove(std::string_view key) {
  {
    std::unique_lock lock(mutex_);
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
    if (!persistence_->setAsideUnreadable(key, *value)) return false;
  }
  remove(key);
  return true;
}

void UserDefaults::changed(std::string_view key, const std::optional<Value>& value) {
  scheduleSave();
  if (writeObserver_) writeObserver_(key, value);
  center_.post(std::string(didChangeNotification), this);
}

void UserDefaults::scheduleSave() {
  if (!persistence_) return;
  const double now = dispatch_.now();
  std::lock_guard lock(scheduleMutex_);
  lastWrite_ = now;
  if (saveTimer_) return;
  firstUnsaved_ = now;
  saveTimer_ = dispatch_.asyncAfter(saveQuietPeriod, [this] { saveTimerFired(); });
}

void UserDefaults::saveTimerFired() {
  const double now = dispatch_.now();
  {
    std::lock_guard lock(scheduleMutex_);
    const double due = std::min(lastWrite_ + saveQuietPeriod, firstUnsaved_ + saveLatestDelay);
    // A hair of slack for clock arithmetic in doubles.
    if (now + 1e-9 < due) {
      saveTimer_ = dispatch_.asyncAfter(due - now, [this] { saveTimerFired(); });
      return;
    }
    saveTimer_.reset();
  }
  saveQueue_->async([this, alive = alive_] {
    if (alive->load(std::memory_order_acquire)) saveIfNeeded();
  });
}

void UserDefaults::saveIfNeeded() {
  std::lock_guard saving(saveMutex_);
  // What another writer left is merged first; the merge saves again.
  if (reloaded_) return;
  bool mustSave = false;
  if (auto theirs = persistence_->loadIfChanged(mustSave)) {
    reloaded_ = std::move(theirs);
    ++reloads_;
    dispatch_.async([this, alive = alive_] {
      if (alive->load(std::memory_order_acquire)) applyReloaded();
    });
    return;
  }
  Dictionary snapshot;
  std::uint64_t generation;
  {
    // Values are shared, not copied: this costs a reference count per key.
    std::shared_lock lock(mutex_);
    generation = generation_;
    if (generation == savedGeneration_ && !mustSave) return;
    snapshot = stored_;
  }
  if (persistence_->save(snapshot)) {
    savedGeneration_ = generation;
    // A folder made by this save can be watched now.
    if (!watching_.load(std::memory_order_acquire)) {
      dispatch_.async([this, alive = alive_] {
        if (alive->load(std::memory_order_acquire)) startWatching();
      });
    }
  } else {
    logError("settings could not be saved; they will be saved again at the next change");
  }
}

void UserDefaults::watchStoredFiles(FileWatch& watch) {
  fileWatch_ = &watch;
  startWatching();
}

void UserDefaults::startWatching() {
  if (!persistence_ || !fileWatch_ || watching_.load(std::memory_order_acquire)) return;
  const auto folder = persistence_->folder();
  if (folder.empty()) return;
  auto watch = fileWatch_->watchFolder(folder, [this](const std::string& name) {
    // A rename into place comes with other events: one read once they pause.
    if (!persistence_->isStoredFile(name) || reloadTimer_) return;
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

void UserDefaults::reloadIfChanged() {
  if (!persistence_) return;
  bool mustSave = false;
  {
    std::lock_guard saving(saveMutex_);
    if (!reloaded_) {
      if (auto theirs = persistence_->loadIfChanged(mustSave)) {
        reloaded_ = std::move(theirs);
        ++reloads_;
      }
    }
  }
  applyReloaded();
  if (mustSave) {
    {
      std::unique_lock lock(mutex_);
      ++generation_;
    }
    scheduleSave();
  }
}

void UserDefaults::applyReloaded() {
  Dictionary theirs;
  std::uint64_t saved = 0, reload = 0;
  {
    std::lock_guard saving(saveMutex_);
    if (!reloaded_) return;
    theirs = *reloaded_;
    saved = savedGeneration_;
    reload = reloads_;
  }
  merge(theirs, saved);
  std::lock_guard saving(saveMutex_);
  if (reloads_ == reload) reloaded_.reset();
}

void UserDefaults::merge(const Dictionary& theirs, std::uint64_t saved) {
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
      merged = m->second(other, saved);
    } else {
      const auto w = written.find(key);
      const bool own = w != written.end() && w->second > saved;
      const bool same = mine ? other && *mine == *other : !other;
      merged.value = own ? mine : other;
      merged.keepsOwn = own && !same;
    }
    keepsOwn = keepsOwn || merged.keepsOwn;
    if (merged.theirsUnreadable && other) unreadable.emplace_back(key, *other);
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
    std::lock_guard saving(saveMutex_);
    for (const auto& [key, value] : unreadable) (void)persistence_->setAsideUnreadable(key, value);
    // Nothing of this process's own left to write: the files hold it all.
    if (!keepsOwn && savedGeneration_ == saved) savedGeneration_ = generation;
  }
  if (keepsOwn) scheduleSave();
  if (changed) center_.post(std::string(didChangeNotification), this);
}

void UserDefaults::flush() {
  if (!persistence_) return;
  // Another writer's changes are merged before the last save, so that it keeps them.
  if (dispatch_.isMainThread()) reloadIfChanged();
  {
    std::lock_guard lock(scheduleMutex_);
    if (saveTimer_) saveTimer_->cancel();
    saveTimer_.reset();
  }
  saveQueue_->sync([this] { saveIfNeeded(); });
}

const Value* UserDefaults::find(std::string_view key) const {
  if (auto it = stored_.find(key); it != stored_.end()) return &it->second;
  if (auto it = registered_.find(key); it != registered_.end()) return &it->second;
  return nullptr;
}

std::optional<Value> UserDefaults::object(std::string_view key) const {
  return read(key, [](const Value* v) { return v ? std::optional<Value>(*v) : std::nullopt; });
}

std::optional<Value> UserDefaults::storedObject(std::string_view key) const {
  std::shared_lock lock(mutex_);
  if (auto it = stored_.find(key); it != stored_.end()) return it->second;
  return std::nullopt;
}

Dictionary UserDefaults::storedSnapshot() const {
  std::shared_lock lock(mutex_);
  return stored_;
}

bool UserDefaults::boolean(std::string_view key) const {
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
