// Reading the stored form: all or nothing, one malformed record fails the whole array.

#include "snippets/snippet_json.h"

#include <nlohmann/json.hpp>

#include "platform/base64.h"

namespace orlune::snippets {
namespace {

using json = nlohmann::json;

// Thrown inside the reader for any record that breaks the form; never escapes it.
struct Malformed {};

// Absent or null members read as nothing; a member of another type is malformed.
const json* member(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

const std::string& string(const json* value) {
  if (!value || !value->is_string()) throw Malformed{};
  return value->get_ref<const std::string&>();
}

std::string optionalString(const json& object, const char* key) {
  const json* value = member(object, key);
  return value ? string(value) : std::string();
}

std::optional<TimePoint> optionalTime(const json& object, const char* key) {
  const json* value = member(object, key);
  if (!value) return std::nullopt;
  if (!value->is_number()) throw Malformed{};
  return value->get<double>();
}

const json& array(const json* value) {
  if (!value || !value->is_array()) throw Malformed{};
  return *value;
}

SnippetImagePayload decodeImage(const json& object) {
  if (!object.is_object()) throw Malformed{};
  auto data = platform::base64Decode(string(member(object, "data")));
  if (!data) throw Malformed{};
  SnippetImagePayload image{std::move(*data), string(member(object, "typeIdentifier")), {}};
  if (const json* filename = member(object, "filename")) image.filename = string(filename);
  return image;
}

SnippetContentBlock decodeBlock(const json& object) {
  if (!object.is_object()) throw Malformed{};
  const std::string& kind = string(member(object, "kind"));
  if (kind == "text") return SnippetContentBlock::text(string(member(object, "text")));
  if (kind == "image") {
    const json* image = member(object, "image");
    if (!image) throw Malformed{};
    return SnippetContentBlock::image(decodeImage(*image));
  }
  throw Malformed{};
}

SnippetContent decodeBlockList(const json& value) {
  SnippetContent blocks;
  for (const auto& element : array(&value)) blocks.push_back(decodeBlock(element));
  return blocks;
}

TextSnippet decodeRecord(const json& record, TimePoint now) {
  if (!record.is_object()) throw Malformed{};
  auto id = platform::Uuid::parse(string(member(record, "id")));
  if (!id) throw Malformed{};
  std::string title = string(member(record, "title"));
  std::string shortcut = optionalString(record, "shortcut");
  std::string text = optionalString(record, "text");

  SnippetContent content;
  if (const json* blocks = member(record, "content")) {
    content = decodeBlockList(*blocks);  // the initializer normalises it
  } else if (const json* image = member(record, "image")) {
    content = TextSnippet::legacyContent(std::move(text), {decodeImage(*image)});
  } else {
    std::vector<SnippetImagePayload> images;
    if (const json* list = member(record, "images"))
      for (const auto& element : array(list)) images.push_back(decodeImage(element));
    content = TextSnippet::legacyContent(std::move(text), std::move(images));
  }

  TimePoint createdAt = optionalTime(record, "createdAt").value_or(now);
  TimePoint updatedAt = optionalTime(record, "updatedAt").value_or(createdAt);
  return TextSnippet(*id, std::move(title), std::move(shortcut), std::move(content), createdAt,
                     updatedAt, optionalTime(record, "lastUsedAt"));
}

}  // namespace

std::optional<SnippetContent> decodeBlockArray(std::string_view jsonText) {
  json parsed = json::parse(jsonText, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  try {
    return decodeBlockList(parsed);
  } catch (const Malformed&) {
    return std::nullopt;
  }
}

std::optional<std::vector<TextSnippet>> decodeLibrary(const platform::Data& bytes, TimePoint now) {
  json parsed = json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (parsed.is_discarded() || !parsed.is_array()) return std::nullopt;
  std::vector<TextSnippet> snippets;
  snippets.reserve(parsed.size());
  try {
    for (const auto& record : parsed) snippets.push_back(decodeRecord(record, now));
  } catch (const Malformed&) {
    return std::nullopt;
  }
  return snippets;
}

}  // namespace orlune::snippets
