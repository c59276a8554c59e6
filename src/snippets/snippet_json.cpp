// Reading the stored form: all or nothing, one malformed record fails the whole array.
// A library of tens of megabytes is read at start, most of it Base64 image data, so it
// is read in one pass over its text (simdjson's on-demand reader, picking the
// processor's vector instructions at run time): strings come straight from the input
// instead of being copied out first, and the legacy copies of the images are only
// checked, never decoded. Every value is still read through, so what the reader accepts
// is exactly the valid JSON that a full parse accepts.

#include "snippets/snippet_json.h"

#include <simdjson.h>

#include <array>
#include <stdexcept>
#include <utility>

#include "platform/base64.h"

namespace orlune::snippets {
namespace {

using simdjson::ondemand::array;
using simdjson::ondemand::json_type;
using simdjson::ondemand::object;
using simdjson::ondemand::value;

// Thrown inside the reader when the JSON or a record that is used breaks the form; never
// escapes it.
struct Malformed {};

// A full parse (simdjson's default limit) refuses a value inside this many containers;
// the on-demand reader leaves the count to us.
constexpr int maxDepth = 1024;

template <class T, class Result>
T got(Result&& result) {
  T out{};
  if (std::forward<Result>(result).get(out) != simdjson::SUCCESS) throw Malformed{};
  return out;
}

json_type typeOf(value& v) {
  return got<json_type>(v.type());
}

// The characters of a string value. Without an escape they are taken from the input as
// they are: the reader checked all of it for UTF-8 and control characters before the
// first value.
std::string_view stringOf(value& v) {
  const std::string_view token = v.raw_json_token();  // quoted, maybe with spaces after
  if (token.find('\\') != std::string_view::npos) return got<std::string_view>(v.get_string());
  got<simdjson::ondemand::raw_json_string>(v.get_raw_json_string());
  return token.substr(1, token.find('"', 1) - 1);
}

// A number as a full parse reads it: get_number() makes the very checks of a full parse
// (an integer is read as a 64-bit integer first, so "-0" is 0 and one beyond 64 bits
// fails), but in simdjson 3.0 it loses the value of a fraction of more than 19 digits,
// so fractions take the conversion that a full parse falls back on.
double numberOf(value& v) {
  const std::string_view token = v.raw_json_token();  // maybe with spaces after
  const auto number = got<simdjson::ondemand::number>(v.get_number());
  if (!number.is_double()) return number.as_double();
  const std::size_t end = token.find_last_not_of(" \t\n\r") + 1;
  return simdjson::internal::from_chars(token.data(), token.data() + end);
}

// Reads through a value whose content is not used, failing as a full parse would.
// `depth` counts the containers around it.
void check(value v, int depth) {
  if (depth >= maxDepth) throw Malformed{};
  switch (typeOf(v)) {
    case json_type::array:
      for (auto element : got<array>(v.get_array())) check(got<value>(element), depth + 1);
      break;
    case json_type::object:
      for (auto member : got<object>(v.get_object())) {
        auto field = got<simdjson::ondemand::field>(std::move(member));
        got<std::string_view>(field.unescaped_key());
        check(field.value(), depth + 1);
      }
      break;
    case json_type::string:
      stringOf(v);
      break;
    case json_type::number:
      numberOf(v);
      break;
    case json_type::boolean:
      got<bool>(v.get_bool());
      break;
    case json_type::null:
      if (!got<bool>(v.is_null())) throw Malformed{};
      break;
  }
}

// A member that is absent or null reads as nothing; of members with the same key, the
// first counts and the others are only checked.
bool isNull(value& v) {
  if (typeOf(v) != json_type::null) return false;
  check(v, 0);
  return true;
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

// `read` gets the root array.
template <class T, class F>
std::optional<T> parsed(std::string_view text, F&& read) {
  if (text.empty()) return std::nullopt;       // and the reader never sees a null buffer
  const simdjson::padded_string padded(text);  // the reader's vector loads run past the end
  simdjson::ondemand::parser parser;
  simdjson::ondemand::document document;
  // Depth past our own limit, which a debug build of simdjson asserts.
  if (parser.allocate(padded.size(), maxDepth + 2) != simdjson::SUCCESS ||
      parser.iterate(padded).get(document) != simdjson::SUCCESS)
    return std::nullopt;
  try {
    T result = read(got<array>(document.get_array()));
    // Nothing may follow the one value.
    if (document.current_location().error() != simdjson::OUT_OF_BOUNDS) return std::nullopt;
    return result;
  } catch (const Malformed&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<SnippetContent> decodeBlockArray(std::string_view jsonText) {
  return parsed<SnippetContent>(jsonText, [](array root) { return decodeBlocks(root, 1); });
}

std::optional<std::vector<TextSnippet>> decodeLibrary(const platform::Data& bytes, TimePoint now) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return parsed<std::vector<TextSnippet>>(text, [now](array root) {
    std::vector<TextSnippet> snippets;
    for (auto record : root) snippets.push_back(decodeRecord(got<value>(record), now));
    return snippets;
  });
}

}  // namespace orlune::snippets
