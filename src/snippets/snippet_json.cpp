// Reading the stored form: all or nothing, one malformed record fails the whole array.
// A library of tens of megabytes is read at start, most of it Base64 image data, so it
// is read in one pass (platform/json_reading.h), and the legacy copies of the images
// are only checked, never decoded.

#include "snippets/snippet_json.h"

#include <array>
#include <stdexcept>
#include <utility>

#include "platform/base64.h"
#include "platform/json_reading.h"

namespace orlune::snippets {
namespace {

using namespace platform::json;

// simdjson's default limit for a full parse.
constexpr int maxDepth = 1024;

void check(value v, int depth) {
  platform::json::check(v, depth, maxDepth);
}

// Every object here: calls `read(key, value)` for the first member of each key in `keys`
// and checks the rest.
template <std::size_t N, class F>
void forEachMember(value v, int depth, const std::array<std::string_view, N>& keys, F&& read) {
  std::array<bool, N> seen{};
  for (auto member : got<object>(v.get_object())) {
    auto field = got<simdjson::ondemand::field>(std::move(member));
    const std::string_view key = got<std::string_view>(field.unescaped_key());
    value fieldValue = field.value();
    std::size_t k = 0;
    while (k < N && keys[k] != key) ++k;
    if (k < N && !std::exchange(seen[k], true))
      read(k, fieldValue);
    else
      check(fieldValue, depth + 1);
  }
}

std::string requiredString(value& v) {
  if (typeOf(v) != json_type::string) throw Malformed{};
  return std::string(stringOf(v));
}

std::string optionalString(value& v) {
  return isNull(v) ? std::string() : requiredString(v);
}

std::optional<TimePoint> optionalTime(value& v) {
  if (isNull(v)) return std::nullopt;
  if (typeOf(v) != json_type::number) throw Malformed{};
  return numberOf(v);  // any number reads
}

// Images and legacy image lists may be read before it is known whether they are used, so
// a malformed one gives nothing instead of failing; the value is read through either way.
std::optional<SnippetImagePayload> decodeImage(value v, int depth) {
  if (typeOf(v) != json_type::object) {
    check(v, depth);
    return std::nullopt;
  }
  std::optional<platform::Data> data;
  std::optional<std::string> typeIdentifier;
  std::optional<std::string> filename;
  bool sound = true;
  forEachMember<3>(v, depth, {"data", "typeIdentifier", "filename"}, [&](std::size_t k, value& m) {
    if (k == 2 && isNull(m)) return;
    if (typeOf(m) != json_type::string) {
      check(m, depth + 1);
      sound = false;
    } else if (k == 0) {
      data = platform::base64Decode(stringOf(m));
    } else {
      (k == 1 ? typeIdentifier : filename) = std::string(stringOf(m));
    }
  });
  if (!sound || !data || !typeIdentifier) return std::nullopt;
  return SnippetImagePayload{std::move(*data), std::move(*typeIdentifier), std::move(filename)};
}

std::optional<std::vector<SnippetImagePayload>> decodeImageList(value v, int depth) {
  if (typeOf(v) != json_type::array) {
    check(v, depth);
    return std::nullopt;
  }
  std::vector<SnippetImagePayload> images;
  bool sound = true;
  for (auto element : got<array>(v.get_array())) {
    auto image = decodeImage(got<value>(element), depth + 1);
    if (image)
      images.push_back(std::move(*image));
    else
      sound = false;
  }
  if (!sound) return std::nullopt;
  return images;
}

// A member that is read only when another one says so, in whichever order they come.
template <class T>
struct Deferred {
  bool given = false;     // present and not null
  std::optional<T> read;  // absent when it was malformed, or not read because not used
};

SnippetContentBlock decodeBlock(value v, int depth) {
  if (typeOf(v) != json_type::object) throw Malformed{};
  std::optional<std::string> kind;
  Deferred<std::string> text;
  Deferred<SnippetImagePayload> image;
  forEachMember<3>(v, depth, {"kind", "text", "image"}, [&](std::size_t k, value& m) {
    if (k == 0) {
      kind = requiredString(m);
    } else if (k == 1) {
      if (kind && *kind != "text") return check(m, depth + 1);
      text.given = !isNull(m);
      if (text.given && typeOf(m) == json_type::string)
        text.read = std::string(stringOf(m));
      else if (text.given)
        check(m, depth + 1);
    } else {
      if (kind && *kind != "image") return check(m, depth + 1);
      image.given = !isNull(m);
      if (image.given) image.read = decodeImage(m, depth + 1);
    }
  });
  if (kind == "text" && text.read) return SnippetContentBlock::text(std::move(*text.read));
  if (kind == "image" && image.read) return SnippetContentBlock::image(std::move(*image.read));
  throw Malformed{};
}

// `depth` counts the containers around the blocks, the list included.
SnippetContent decodeBlocks(array list, int depth) {
  SnippetContent blocks;
  for (auto element : list) blocks.push_back(decodeBlock(got<value>(element), depth));
  return blocks;
}

SnippetContent decodeBlockList(value v, int depth) {
  if (typeOf(v) != json_type::array) throw Malformed{};
  return decodeBlocks(got<array>(v.get_array()), depth + 1);
}

TextSnippet decodeRecord(value v, TimePoint now) {
  constexpr int depth = 1;  // inside the library's array
  if (typeOf(v) != json_type::object) throw Malformed{};
  std::optional<platform::Uuid> id;
  std::optional<std::string> title;
  std::string shortcut, text;
  std::optional<SnippetContent> content;
  // The legacy forms count only without content, and one image only without a list.
  Deferred<SnippetImagePayload> image;
  Deferred<std::vector<SnippetImagePayload>> images;
  std::optional<TimePoint> createdAt, updatedAt, lastUsedAt;
  forEachMember<10>(v, depth,
                    {"id", "title", "shortcut", "text", "content", "image", "images", "createdAt",
                     "updatedAt", "lastUsedAt"},
                    [&](std::size_t k, value& m) {
                      switch (k) {
                        case 0:
                          if (isNull(m) || !(id = platform::Uuid::parse(requiredString(m))))
                            throw Malformed{};
                          break;
                        case 1:
                          if (isNull(m)) throw Malformed{};
                          title = requiredString(m);
                          break;
                        case 2:
                          shortcut = optionalString(m);
                          break;
                        case 3:
                          text = optionalString(m);
                          break;
                        case 4:
                          if (!isNull(m)) content = decodeBlockList(m, depth + 1);
                          break;
                        case 5:
                          if (content) return check(m, depth + 1);
                          image.given = !isNull(m);
                          if (image.given) image.read = decodeImage(m, depth + 1);
                          break;
                        case 6:
                          if (content || image.given) return check(m, depth + 1);
                          images.given = !isNull(m);
                          if (images.given) images.read = decodeImageList(m, depth + 1);
                          break;
                        case 7:
                          createdAt = optionalTime(m);
                          break;
                        case 8:
                          updatedAt = optionalTime(m);
                          break;
                        default:
                          lastUsedAt = optionalTime(m);
                          break;
                      }
                    });
  if (!id || !title) throw Malformed{};

  if (!content) {
    std::vector<SnippetImagePayload> legacyImages;
    if (image.given) {
      if (!image.read) throw Malformed{};
      legacyImages.push_back(std::move(*image.read));
    } else if (images.given) {
      if (!images.read) throw Malformed{};
      legacyImages = std::move(*images.read);
    }
    content = TextSnippet::legacyContent(std::move(text), std::move(legacyImages));
  }

  const TimePoint created = createdAt.value_or(now);
  try {
    return TextSnippet(*id, std::move(*title), std::move(shortcut), std::move(*content), created,
                       updatedAt.value_or(created), lastUsedAt);
  } catch (const std::invalid_argument&) {
    throw Malformed{};  // a time that is not finite
  }
}

}  // namespace

std::optional<SnippetContent> decodeBlockArray(std::string_view jsonText) {
  return parse<SnippetContent>(jsonText, maxDepth, [](document& root) {
    return decodeBlocks(got<array>(root.get_array()), 1);
  });
}

std::optional<std::vector<TextSnippet>> decodeLibrary(const platform::Data& bytes, TimePoint now) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return parse<std::vector<TextSnippet>>(text, maxDepth, [now](document& root) {
    std::vector<TextSnippet> snippets;
    for (auto record : got<array>(root.get_array()))
      snippets.push_back(decodeRecord(got<value>(record), now));
    return snippets;
  });
}

}  // namespace orlune::snippets
