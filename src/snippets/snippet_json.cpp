#include "snippets/snippet_json.h"

#include "platform/base64.h"

namespace orlune::snippets {
namespace {

using ordered_json = nlohmann::ordered_json;
using json = nlohmann::json;

// Thrown inside the reader for any record that breaks the form; never escapes it.
struct Malformed {};

ordered_json encodeImage(const SnippetImagePayload& image) {
  ordered_json object;
  object["data"] = platform::base64Encode(image.data);
  object["typeIdentifier"] = image.typeIdentifier;
  if (image.filename) object["filename"] = *image.filename;
  return object;
}

ordered_json encodeBlock(const SnippetContentBlock& block) {
  ordered_json object;
  if (auto text = block.textValue()) {
    object["kind"] = "text";
    object["text"] = *text;
  } else {
    object["kind"] = "image";
    object["image"] = encodeImage(*block.imageValue());
  }
  return object;
}

ordered_json encodeRecord(const TextSnippet& snippet) {
  ordered_json record;
  record["id"] = snippet.id().uuidString();
  record["title"] = snippet.title;
  record["shortcut"] = snippet.shortcut;
  ordered_json content = encodeBlocks(snippet.content);
  // The legacy list repeats every image: copy the encoded objects, not encode again.
  ordered_json images = ordered_json::array();
  for (const auto& block : content)
    if (auto image = block.find("image"); image != block.end()) images.push_back(*image);
  record["content"] = std::move(content);
  record["text"] = snippet.text();
  record["images"] = std::move(images);
  record["createdAt"] = snippet.createdAt;
  record["updatedAt"] = snippet.updatedAt;
  if (snippet.lastUsedAt) record["lastUsedAt"] = *snippet.lastUsedAt;
  return record;
}

std::string dump(const ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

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

ordered_json encodeBlocks(const SnippetContent& blocks) {
  ordered_json array = ordered_json::array();
  for (const auto& block : blocks) array.push_back(encodeBlock(block));
  return array;
}

std::string encodeBlockArray(const SnippetContent& blocks) {
  return dump(encodeBlocks(blocks));
}

std::optional<SnippetContent> decodeBlocks(const json& array) {
  try {
    return decodeBlockList(array);
  } catch (const Malformed&) {
    return std::nullopt;
  }
}

std::optional<SnippetContent> decodeBlockArray(std::string_view jsonText) {
  json parsed = json::parse(jsonText, nullptr, false);
  if (parsed.is_discarded()) return std::nullopt;
  return decodeBlocks(parsed);
}

platform::Data encodeLibrary(const std::vector<TextSnippet>& snippets) {
  ordered_json array = ordered_json::array();
  for (const auto& snippet : snippets) array.push_back(encodeRecord(snippet));
  std::string text = dump(array);
  return platform::Data(text.begin(), text.end());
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
