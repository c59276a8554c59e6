#include "platform/defaults.h"

#include <mutex>

#include "platform/notifications.h"

namespace orlune::platform {

UserDefaults::UserDefaults(NotificationCenter& center,
                           std::unique_ptr<DefaultsPersistence> persistence)
    : center_(center), persistence_(std::move(persistence)) {
  if (persistence_) stored_ = persistence_->load();
}

UserDefaults::~UserDefaults() = default;

void UserDefaults::registerDefaults(const Dictionary& defaults) {
  std::unique_lock lock(mutex_);
  for (const auto& [k, v] : defaults) registered_.insert_or_assign(k, v);
}

void UserDefaults::set(std::string_view key, Value value) {
  std::optional<Value> written;
  if (writeObserver_) written = value;
  {
    std::unique_lock lock(mutex_);
    stored_.insert_or_assign(std::string(key), std::move(value));
  }
  persistAndNotify(key, written);
}

void UserDefaults::remove(std::string_view key) {
  {
    std::unique_lock lock(mutex_);
    if (auto it = stored_.find(key); it != stored_.end()) stored_.erase(it);
  }
  persistAndNotify(key, std::nullopt);
}

void UserDefaults::persistAndNotify(std::string_view key, const std::optional<Value>& value) {
  if (persistence_) {
    // The snapshot is taken under the save lock, so the last save always holds the
    // newest values even when two threads write at once.
    std::lock_guard saving(saveMutex_);
    persistence_->save(storedSnapshot());
  }
  if (writeObserver_) writeObserver_(key, value);
  center_.post(std::string(didChangeNotification), this);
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
