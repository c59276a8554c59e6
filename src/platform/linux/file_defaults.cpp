#include "platform/linux/file_defaults.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/atomic_file.h"
#include "platform/base64.h"
#include "platform/feedback.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace orlune::platform::linux_platform {
namespace {

using nlohmann::json;

constexpr const char* formatName = "orlune-defaults";
constexpr int formatVersion = 1;

json tagged(const char* tag, json value) {
  json out = json::object();
  out[tag] = std::move(value);
  return out;
}

json encode(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::boolean:
      return tagged("bool", *v.get<bool>());
    case Value::Kind::integer:
      return tagged("int", *v.get<std::int64_t>());
    case Value::Kind::real: {
      double d = *v.get<double>();
      if (std::isnan(d)) return tagged("real", "nan");
      if (std::isinf(d)) return tagged("real", d > 0 ? "inf" : "-inf");
      return tagged("real", d);
    }
    case Value::Kind::string: {
      const auto& s = *v.get<std::string>();
      if (text::isValidUtf8(s)) return tagged("string", s);
      return tagged("stringBytes", base64Encode(s));
    }
    case Value::Kind::data:
      return tagged("data", base64Encode(*v.get<Data>()));
    case Value::Kind::array: {
      json a = json::array();
      for (const auto& e : *v.get<Array>()) a.push_back(encode(e));
      return tagged("array", std::move(a));
    }
    case Value::Kind::dictionary: {
      json o = json::object();
      for (const auto& [k, e] : *v.get<Dictionary>()) o[k] = encode(e);
      return tagged("dictionary", std::move(o));
    }
  }
  return json();
}

std::optional<Value> decode(const json& j);

std::optional<Dictionary> decodeObject(const json& j) {
  if (!j.is_object()) return std::nullopt;
  Dictionary out;
  for (const auto& [k, e] : j.items()) {
    auto v = decode(e);
    if (!v) return std::nullopt;
    out.emplace(k, std::move(*v));
  }
  return out;
}

std::optional<Value> decode(const json& j) {
  if (!j.is_object() || j.size() != 1) return std::nullopt;
  auto member = j.begin();
  const std::string& tag = member.key();
  const json& v = member.value();
  if (tag == "bool" && v.is_boolean()) return Value(v.get<bool>());
  if (tag == "int") {
    if (v.is_number_integer() && !v.is_number_unsigned()) return Value(v.get<std::int64_t>());
    if (v.is_number_unsigned() &&
        v.get<std::uint64_t>() <=
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return Value(static_cast<std::int64_t>(v.get<std::uint64_t>()));
    }
    return std::nullopt;
  }
  if (tag == "real") {
    if (v.is_number()) return Value(v.get<double>());
    if (v == "nan") return Value(std::numeric_limits<double>::quiet_NaN());
    if (v == "inf") return Value(std::numeric_limits<double>::infinity());
    if (v == "-inf") return Value(-std::numeric_limits<double>::infinity());
    return std::nullopt;
  }
  if (tag == "string" && v.is_string()) return Value(v.get<std::string>());
  if ((tag == "stringBytes" || tag == "data") && v.is_string()) {
    auto bytes = base64Decode(v.get_ref<const std::string&>());
    if (!bytes) return std::nullopt;
    if (tag == "data") return Value(std::move(*bytes));
    return Value(std::string(bytes->begin(), bytes->end()));
  }
  if (tag == "array" && v.is_array()) {
    Array out;
    out.reserve(v.size());
    for (const auto& e : v) {
      auto d = decode(e);
      if (!d) return std::nullopt;
      out.push_back(std::move(*d));
    }
    return Value(std::move(out));
  }
  if (tag == "dictionary") {
    if (auto d = decodeObject(v)) return Value(std::move(*d));
  }
  return std::nullopt;
}

}  // namespace

std::string encodeDefaults(const Dictionary& values) {
  json values_ = json::object();
  for (const auto& [k, v] : values) values_[k] = encode(v);
  json root = json::object();
  root["format"] = formatName;
  root["version"] = formatVersion;
  root["values"] = std::move(values_);
  // Strict: a key that is not UTF-8 throws rather than being written altered.
  return root.dump(2) + "\n";
}

std::optional<Dictionary> decodeDefaults(std::string_view text) try {
  json root = json::parse(text.begin(), text.end(), nullptr, false);
  if (root.is_discarded() || !root.is_object()) return std::nullopt;
  if (root.value("format", "") != formatName) return std::nullopt;
  auto version = root.find("version");
  if (version == root.end() || *version != formatVersion) return std::nullopt;
  auto values = root.find("values");
  if (values == root.end()) return std::nullopt;
  return decodeObject(*values);
} catch (const json::exception&) {
  return std::nullopt;
}

std::filesystem::path FileDefaultsPersistence::defaultFile() {
  auto folder = paths::configFolder();
  return folder.empty() ? folder : folder / "defaults.json";
}

FileDefaultsPersistence::FileDefaultsPersistence(std::filesystem::path file, Logger* logger)
    : file_(std::move(file)), logger_(logger) {}

void FileDefaultsPersistence::report(const std::string& message) {
  lastError_ = message;
  if (logger_) logger_->log(LogLevel::error, "orlune", "defaults", message);
}

Dictionary FileDefaultsPersistence::load() {
  std::lock_guard lock(mutex_);
  if (file_.empty()) {
    report("no home folder: settings are kept in memory only");
    writesRefused_ = true;
    return {};
  }
  removeLeftoverTemporaries(file_);
  auto read = readWholeFile(file_);
  if (read.status == ReadStatus::absent) return {};
  std::optional<Dictionary> values;
  if (read.status == ReadStatus::ok) values = decodeDefaults(read.contents);
  if (values) return std::move(*values);

  auto moved = setAside(file_);
  if (moved.movedTo) {
    setAside_ = moved.movedTo;
    report("settings file " + file_.string() + " could not be read; moved to " +
           moved.movedTo->string() + ", starting with no stored settings");
  } else {
    writesRefused_ = true;
    report("settings file " + file_.string() + " could not be read nor moved aside (" +
           moved.error.message() + "); it is left as it is and settings are not saved");
  }
  return {};
}

bool FileDefaultsPersistence::save(const Dictionary& stored) {
  std::lock_guard lock(mutex_);
  if (writesRefused_) return false;
  if (auto ec = paths::ensurePrivateFolder(file_.parent_path())) {
    report("could not create " + file_.parent_path().string() + ": " + ec.message());
    return false;
  }
  std::string contents;
  try {
    contents = encodeDefaults(stored);
  } catch (const nlohmann::json::exception& e) {
    report(std::string("settings could not be encoded: ") + e.what());
    return false;
  }
  auto outcome = writeFileAtomically(file_, contents);
  if (!outcome.ok()) {
    report("could not save " + file_.string() + ": " + outcome.description());
    return false;
  }
  lastError_.clear();
  return true;
}

std::optional<std::filesystem::path> FileDefaultsPersistence::setAsidePath() const {
  std::lock_guard lock(mutex_);
  return setAside_;
}

std::string FileDefaultsPersistence::lastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

}  // namespace orlune::platform::linux_platform
