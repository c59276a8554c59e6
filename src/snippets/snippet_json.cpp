// Reading the stored form: all or nothing, one malformed record fails the whole array.
// A library of tens of megabytes is read at start, most of it Base64 image data, so a
// fast reader is used (simdjson, picking the processor's vector instructions at run
// time).

#include "snippets/snippet_json.h"

#include <simdjson.h>

#include <stdexcept>

#include "platform/base64.h"

namespace orlune::snippets {
namespace {

using simdjson::dom::element;
using simdjson::dom::object;

// Thrown inside the reader for any record that breaks the form; never escapes it.
struct Malformed {};

// Absent or null members read as nothing.
std::optional<element> member(object o, std::string_view key) {
  element value;
  if (o.at_key(key).get(value) != simdjson::SUCCESS || value.is_null()) return std::nullopt;
  return value;
}

object asObject(element value) {
  object o;
  if (value.get(o) != simdjson::SUCCESS) throw Malformed{};
  return o;
}

std::string_view string(const std::optional<element>& value) {
  std::string_view s;
  if (!value || value->get(s) != simdjson::SUCCESS) throw Malformed{};
  return s;
}

std::string optionalString(object o, std::string_view key) {
  auto value = member(o, key);
  return value ? std::string(string(value)) : std::string();
}

std::optional<TimePoint> optionalTime(object o, std::string_view key) {
  auto value = member(o, key);
  if (!value) return std::nullopt;
  double seconds;
  if (value->get(seconds) != simdjson::SUCCESS) throw Malformed{};  // any number reads
  return seconds;
}

simdjson::dom::array array(const std::optional<element>& value) {
  simdjson::dom::array list;
  if (!value || value->get(list) != simdjson::SUCCESS) throw Malformed{};
  return list;
}

SnippetImagePayload decodeImage(element value) {
  object o = asObject(value);
  auto data = platform::base64Decode(string(member(o, "data")));
  if (!data) throw Malformed{};
  SnippetImagePayload image{std::move(*data), std::string(string(member(o, "typeIdentifier"))), {}};
  if (auto filename = member(o, "filename")) image.filename = std::string(string(filename));
  return image;
}

SnippetContentBlock decodeBlock(element value) {
  object o = asObject(value);
  std::string_view kind = string(member(o, "kind"));
  if (kind == "text") return SnippetContentBlock::text(std::string(string(member(o, "text"))));
  if (kind == "image") {
    auto image = member(o, "image");
    if (!image) throw Malformed{};
    return SnippetContentBlock::image(decodeImage(*image));
  }
  throw Malformed{};
}

SnippetContent decodeBlockList(element value) {
  auto list = array(value);
  SnippetContent blocks;
  blocks.reserve(list.size());
  for (element e : list) blocks.push_back(decodeBlock(e));
  return blocks;
}

TextSnippet decodeRecord(element value, TimePoint now) {
  object record = asObject(value);
  auto id = platform::Uuid::parse(string(member(record, "id")));
  if (!id) throw Malformed{};
  std::string title(string(member(record, "title")));
  std::string shortcut = optionalString(record, "shortcut");
  std::string text = optionalString(record, "text");

  SnippetContent content;
  if (auto blocks = member(record, "content")) {
    content = decodeBlockList(*blocks);  // the initializer normalises it
  } else if (auto image = member(record, "image")) {
    content = TextSnippet::legacyContent(std::move(text), {decodeImage(*image)});
  } else {
    std::vector<SnippetImagePayload> images;
    if (auto list = member(record, "images"))
      for (element e : array(list)) images.push_back(decodeImage(e));
    content = TextSnippet::legacyContent(std::move(text), std::move(images));
  }

  TimePoint createdAt = optionalTime(record, "createdAt").value_or(now);
  TimePoint updatedAt = optionalTime(record, "updatedAt").value_or(createdAt);
  try {
    return TextSnippet(*id, std::move(title), std::move(shortcut), std::move(content), createdAt,
                       updatedAt, optionalTime(record, "lastUsedAt"));
  } catch (const std::invalid_argument&) {
    throw Malformed{};  // a time that is not finite
  }
}

template <class T, class F>
std::optional<T> parsed(std::string_view jsonText, F&& read) {
  if (jsonText.empty()) return std::nullopt;  // and the reader never sees a null buffer
  simdjson::dom::parser parser;
  element root;
  if (parser.parse(jsonText.data(), jsonText.size()).get(root) != simdjson::SUCCESS)
    return std::nullopt;
  try {
    return read(root);
  } catch (const Malformed&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<SnippetContent> decodeBlockArray(std::string_view jsonText) {
  return parsed<SnippetContent>(jsonText, [](element root) { return decodeBlockList(root); });
}

std::optional<std::vector<TextSnippet>> decodeLibrary(const platform::Data& bytes, TimePoint now) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return parsed<std::vector<TextSnippet>>(text, [now](element root) {
    simdjson::dom::array records;
    if (root.get(records) != simdjson::SUCCESS) throw Malformed{};
    std::vector<TextSnippet> snippets;
    snippets.reserve(records.size());
    for (element record : records) snippets.push_back(decodeRecord(record, now));
    return snippets;
  });
}

}  // namespace orlune::snippets
