// Writing the stored form. It is written by hand rather than through a JSON tree: most
// of a library is Base64 image data, which needs no escaping, and a general serializer
// checks every byte of it (several times slower for a library with images). Strings
// of the user's go through the JSON library's escaping.

#include <nlohmann/json.hpp>
#include <utility>

#include "platform/base64.h"
#include "snippets/snippet_json.h"

namespace orlune::snippets {
namespace {

void appendString(std::string& out, std::string_view s) {
  out += nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void appendNumber(std::string& out, double d) {
  out += nlohmann::json(d).dump();
}

// Keys and literals are this program's own plain ASCII.
void appendMember(std::string& out, std::string_view key) {
  out += '"';
  out += key;
  out += "\":";
}

std::string imageObject(const SnippetImagePayload& image) {
  std::string out = "{\"data\":\"";
  out += platform::base64Encode(image.data);
  out += "\",";
  appendMember(out, "typeIdentifier");
  appendString(out, image.typeIdentifier);
  if (image.filename) {
    out += ',';
    appendMember(out, "filename");
    appendString(out, *image.filename);
  }
  out += '}';
  return out;
}

// Also hands each image object to `images`, when given, for the legacy copy.
void appendBlocks(std::string& out, const SnippetContent& blocks,
                  std::vector<std::string>* images) {
  out += '[';
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (i > 0) out += ',';
    if (auto text = blocks[i].textValue()) {
      out += R"({"kind":"text","text":)";
      appendString(out, *text);
    } else {
      std::string image = imageObject(*blocks[i].imageValue());
      out += R"({"kind":"image","image":)";
      out += image;
      if (images) images->push_back(std::move(image));
    }
    out += '}';
  }
  out += ']';
}

void appendRecord(std::string& out, const TextSnippet& snippet) {
  out += "{";
  appendMember(out, "id");
  appendString(out, snippet.id().uuidString());
  out += ',';
  appendMember(out, "title");
  appendString(out, snippet.title);
  out += ',';
  appendMember(out, "shortcut");
  appendString(out, snippet.shortcut);
  out += ',';
  std::vector<std::string> images;
  appendMember(out, "content");
  appendBlocks(out, snippet.content, &images);
  out += ',';
  appendMember(out, "text");
  appendString(out, snippet.text());
  out += ',';
  appendMember(out, "images");
  out += '[';
  for (std::size_t i = 0; i < images.size(); ++i) {
    if (i > 0) out += ',';
    out += images[i];
  }
  out += "],";
  appendMember(out, "createdAt");
  appendNumber(out, snippet.createdAt);
  out += ',';
  appendMember(out, "updatedAt");
  appendNumber(out, snippet.updatedAt);
  if (snippet.lastUsedAt) {
    out += ',';
    appendMember(out, "lastUsedAt");
    appendNumber(out, *snippet.lastUsedAt);
  }
  out += '}';
}

}  // namespace

std::string encodeBlockArray(const SnippetContent& blocks) {
  std::string out;
  appendBlocks(out, blocks, nullptr);
  return out;
}

namespace {

template <class List>
platform::Data encodeList(const List& snippets) {
  // Every image is written twice, as Base64: reserving for that spares the copies of
  // a growing buffer.
  std::size_t expected = 2;
  for (const auto& snippet : snippets) {
    expected += 256 + snippet.title.size();
    for (const auto& block : snippet.content) {
      auto text = block.textValue();
      expected += text ? 2 * text->size() : 2 * (block.imageValue()->data.size() / 3 * 4 + 64);
    }
  }
  std::string out;
  out.reserve(expected);
  out += '[';
  bool first = true;
  for (const auto& snippet : snippets) {
    if (!std::exchange(first, false)) out += ',';
    appendRecord(out, snippet);
  }
  out += ']';
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(out.data());
  return platform::Data(bytes, bytes + out.size());
}

}  // namespace

platform::Data encodeLibrary(const std::vector<TextSnippet>& snippets) {
  return encodeList(snippets);
}

platform::Data encodeLibrary(const SnippetList& snippets) {
  return encodeList(snippets);
}

}  // namespace orlune::snippets
