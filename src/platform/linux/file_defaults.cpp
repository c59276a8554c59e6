#include "platform/linux/file_defaults.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/base64.h"
#include "platform/feedback.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/value_json.h"

namespace orlune::platform::linux_platform {
namespace {

constexpr std::string_view formatName = "orlune-defaults";
constexpr std::int64_t formatVersion = 1;

// A nesting limit keeps a crafted file from exhausting the stack; a file
// deeper than anything the store writes is unreadable.

using simdjson::dom::element;
using simdjson::dom::element_type;

std::optional<Value> decode(element j, int depth);

std::optional<Dictionary> decodeObject(element j, int depth) {
  simdjson::dom::object object;
  if (j.get(object) != simdjson::SUCCESS) return std::nullopt;
  Dictionary out;
  for (auto [k, e] : object) {
    auto v = decode(e, depth);
    if (!v) return std::nullopt;
    out.emplace(std::string(k), std::move(*v));
  }
  return out;
}

std::optional<Value> decode(element j, int depth) {
  if (depth > UserDefaults::maxNesting) return std::nullopt;
  simdjson::dom::object object;
  if (j.get(object) != simdjson::SUCCESS || object.size() != 1) return std::nullopt;
  auto [tag, v] = *object.begin();
  const element_type type = v.type();
  if (tag == "bool" && type == element_type::BOOL) return Value(v.get_bool().value_unsafe());
  if (tag == "int") {
    if (type == element_type::INT64) return Value(v.get_int64().value_unsafe());
    return std::nullopt;
  }
  if (tag == "real") {
    if (type == element_type::DOUBLE || type == element_type::INT64 || type == element_type::UINT64)
      return Value(v.get_double().value_unsafe());
    if (type != element_type::STRING) return std::nullopt;
    std::string_view s = v.get_string().value_unsafe();
    if (s == "nan") return Value(std::numeric_limits<double>::quiet_NaN());
    if (s == "inf") return Value(std::numeric_limits<double>::infinity());
    if (s == "-inf") return Value(-std::numeric_limits<double>::infinity());
    return std::nullopt;
  }
  if (type == element_type::STRING) {
    std::string_view s = v.get_string().value_unsafe();
    if (tag == "string") return Value(std::string(s));
    if (tag == "stringBytes" || tag == "data") {
      auto bytes = base64Decode(s);
      if (!bytes) return std::nullopt;
      if (tag == "data") return Value(std::move(*bytes));
      return Value(std::string(bytes->begin(), bytes->end()));
    }
    return std::nullopt;
  }
  if (tag == "array" && type == element_type::ARRAY) {
    simdjson::dom::array list = v.get_array().value_unsafe();
    Array out;
    out.reserve(list.size());
    for (element e : list) {
      auto d = decode(e, depth + 1);
      if (!d) return std::nullopt;
      out.push_back(std::move(*d));
    }
    return Value(std::move(out));
  }
  if (tag == "dictionary") {
    if (auto d = decodeObject(v, depth + 1)) return Value(std::move(*d));
  }
  return std::nullopt;
}

}  // namespace

// Compact, one stored key per line: the size follows the content however deep a value
// is nested.
std::string encodeDefaults(const Dictionary& values) {
  std::string out = "{\"format\":\"orlune-defaults\",\"version\":1,\"values\":{";
  bool first = true;
  for (const auto& [k, v] : values) {
    out += std::exchange(first, false) ? "\n" : ",\n";
    appendJsonKey(out, k);
    appendTaggedJson(out, v);
  }
  out += "\n}}\n";
  return out;
}

std::optional<Dictionary> decodeDefaults(std::string_view text) {
  if (text.empty()) return std::nullopt;  // and the reader never sees a null buffer
  const simdjson::padded_string padded(text);
  // A little deeper than any file the store writes (two levels per nested value).
  constexpr std::size_t maxDepth = 2 * static_cast<std::size_t>(UserDefaults::maxNesting) + 8;
  simdjson::dom::parser parser;
  if (parser.allocate(std::max<std::size_t>(padded.size(), 64), maxDepth) != simdjson::SUCCESS)
    return std::nullopt;
  element root;
  if (parser.parse(padded).get(root) != simdjson::SUCCESS) return std::nullopt;
  simdjson::dom::object object;
  if (root.get(object) != simdjson::SUCCESS) return std::nullopt;
  std::string_view format;
  std::int64_t version = 0;
  element values;
  if (object["format"].get(format) != simdjson::SUCCESS || format != formatName)
    return std::nullopt;
  if (object["version"].get(version) != simdjson::SUCCESS || version != formatVersion)
    return std::nullopt;
  if (object["values"].get(values) != simdjson::SUCCESS) return std::nullopt;
  return decodeObject(values, 0);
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
  } catch (const std::exception& e) {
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
