#include "clipboard/clipboard_history_file.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/base64.h"

namespace orlune::clipboard {
namespace {

using Json = nlohmann::json;

// An optional key: absent or null is none; any other kind fails the record.
const Json* optionalMember(const Json& record, const char* key, bool& ok) {
  auto it = record.find(key);
  if (it == record.end() || it->is_null()) return nullptr;
  if (!it->is_string()) ok = false;
  return ok ? &*it : nullptr;
}

std::optional<StoredEntry> decodeRecord(const Json& record) {
  if (!record.is_object()) return std::nullopt;
  auto id = record.find("id");
  auto content = record.find("content");
  auto createdAt = record.find("createdAt");
  if (id == record.end() || !id->is_string()) return std::nullopt;
  if (content == record.end() || !content->is_string()) return std::nullopt;
  if (createdAt == record.end() || !createdAt->is_number()) return std::nullopt;

  StoredEntry stored;
  auto uuid = platform::Uuid::parse(id->get_ref<const std::string&>());
  if (!uuid) return std::nullopt;
  stored.entry.id = *uuid;
  stored.entry.content = content->get<std::string>();
  stored.entry.createdAt = createdAt->get<double>();
  if (!std::isfinite(stored.entry.createdAt)) return std::nullopt;

  bool ok = true;
  const Json* fileName = optionalMember(record, "imageFileName", ok);
  const Json* hash = optionalMember(record, "imageHash", ok);
  const Json* inline64 = optionalMember(record, "imagePNGData", ok);
  if (!ok) return std::nullopt;
  if (inline64) {
    auto bytes = platform::base64Decode(inline64->get_ref<const std::string&>());
    if (!bytes) return std::nullopt;
    stored.imagePNGData = std::move(*bytes);
    return stored;
  }
  if (fileName) {
    // The name joins the images folder's path: only a plain name of our own form.
    if (!isImageFileName(fileName->get_ref<const std::string&>())) return std::nullopt;
    stored.entry.imageFileName = fileName->get<std::string>();
  }
  if (hash) stored.entry.imageHash = hash->get<std::string>();
  return stored;
}

}  // namespace

std::optional<std::vector<StoredEntry>> decodeHistory(std::string_view bytes) {
  Json json = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (!json.is_array()) return std::nullopt;
  std::vector<StoredEntry> out;
  out.reserve(json.size());
  for (const auto& record : json) {
    auto stored = decodeRecord(record);
    if (!stored) return std::nullopt;
    out.push_back(std::move(*stored));
  }
  return out;
}

std::string encodeHistory(const std::vector<ClipboardEntry>& entries) {
  auto array = nlohmann::ordered_json::array();
  for (const auto& e : entries) {
    nlohmann::ordered_json record;
    record["id"] = e.id.uuidString();
    record["content"] = e.content;
    if (e.imageFileName) record["imageFileName"] = *e.imageFileName;
    if (e.imageHash) record["imageHash"] = *e.imageHash;
    record["createdAt"] = e.createdAt;
    array.push_back(std::move(record));
  }
  return array.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace orlune::clipboard
