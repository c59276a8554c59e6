#include "platform/defaults.h"

#include <algorithm>
#include <mutex>

#include "platform/dispatch.h"
#include "platform/feedback.h"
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
    ++generation_;
    revision_.fetch_add(1, std::memory_order_release);
  }
  changed(key, written);
}

void UserDefaults::remove(std::string_view key) {
  {
    std::unique_lock lock(mutex_);
    if (auto it = stored_.find(key); it != stored_.end()) stored_.erase(it);
    ++generation_;
    revision_.fetch_add(1, std::memory_order_release);
  }
  changed(key, std::nullopt);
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
  Dictionary snapshot;
  std::uint64_t generation;
  {
    // Values are shared, not copied: this costs a reference count per key.
    std::shared_lock lock(mutex_);
    generation = generation_;
    if (generation == savedGeneration_) return;
    snapshot = stored_;
  }
  if (persistence_->save(snapshot)) {
    savedGeneration_ = generation;
  } else {
    logError("settings could not be saved; they will be saved again at the next change");
  }
}

void UserDefaults::flush() {
  if (!persistence_) return;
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
