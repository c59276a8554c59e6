/*
 * Writes the settings and the snippet library as a small TOML text, and reads that text back. On
 * export, toml takes each setting named in the header's key lists from the defaults store, along
 * with each snippet's fields. Strings are escaped with quote, dictionary settings travel as quoted
 * JSON text and image bytes as base64, and exportTo writes the result atomically. On import,
 * importFrom checks for valid UTF-8, parse splits the text into the [defaults] table and one table
 * per [[snippets]] header, snippet converts each table, and apply writes settings only after every
 * snippet has converted. Only Booleans, integers, basic strings and string arrays parse; errors
 * are thrown as Error.
 */
#include "settings/settings_backup.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "app/defaults.h"
#include "platform/atomic_file.h"
#include "platform/base64.h"
#include "platform/defaults.h"
#include "platform/iso8601.h"
#include "platform/services.h"
#include "platform/text.h"
#include "platform/uuid.h"
#include "snippets/image_types.h"
#include "snippets/snippet_json.h"
#include "snippets/snippet_store.h"

namespace orlune::settings::SettingsBackup {

using Stored = platform::Value;
using snippets::SnippetContent;
using snippets::SnippetContentBlock;
using snippets::SnippetImagePayload;
using snippets::TextSnippet;
using Entry = SettingsBackup::Value;

namespace {

// Builds the text each Error keeps from construction on; the line number appears only for the two
// parse kinds and the field name only for a missing snippet field.
std::string messageFor(Error::Kind kind, std::size_t line, const std::string& field) {
  switch (kind) {
    case Error::Kind::invalidLine:
      return "Invalid TOML near line " + std::to_string(line) + ".";
    case Error::Kind::invalidValue:
      return "Invalid value near line " + std::to_string(line) + ".";
    case Error::Kind::missingSnippetField:
      return "A snippet is missing " + field + ".";
    case Error::Kind::unreadable:
      return "The file could not be read as text.";
    case Error::Kind::notABackup:
      return "The file is not a settings backup.";
  }
  return {};
}

// ---- Writing ----------------------------------------------------------------------

std::string date(snippets::TimePoint t) {
  // Adds unixTimeOfReferenceDate before formatting, the inverse of the subtraction in
  // optionalDate, and quotes the result so it is written as a TOML string.
  return quote(platform::formatIso8601(t + snippets::unixTimeOfReferenceDate));
}

// The value must already be in its written form (quoted string, array text, digits or true/false);
// nothing is escaped here.
void keyLine(std::string& out, std::string_view key, std::string_view value) {
  out.append(key).append(" = ").append(value).push_back('\n');
}

// A JSON form for a stored value, or nothing when the value has none.
std::optional<nlohmann::json> toJson(const Stored& v) {
  // Data and non-finite reals have no JSON form, and one such element anywhere in an array or
  // dictionary makes the whole value nothing, so jsonString writes "{}" instead of a partial
  // object.
  switch (v.kind()) {
    case Stored::Kind::boolean: return nlohmann::json(*v.get<bool>());
    case Stored::Kind::integer: return nlohmann::json(*v.get<std::int64_t>());
    case Stored::Kind::real: {
      double d = *v.get<double>();
      if (!std::isfinite(d)) return std::nullopt;
      return nlohmann::json(d);
    }
    case Stored::Kind::string: return nlohmann::json(*v.get<std::string>());
    case Stored::Kind::data: return std::nullopt;
    case Stored::Kind::array: {
      auto out = nlohmann::json::array();
      for (const auto& e : *v.get<platform::Array>()) {
        auto j = toJson(e);
        if (!j) return std::nullopt;
        out.push_back(std::move(*j));
      }
      return out;
    }
    case Stored::Kind::dictionary: {
      auto out = nlohmann::json::object();  // keys kept in ascending order
      for (const auto& [k, e] : *v.get<platform::Dictionary>()) {
        auto j = toJson(e);
        if (!j) return std::nullopt;
        out[k] = std::move(*j);
      }
      return out;
    }
  }
  return std::nullopt;
}

// ---- Reading ----------------------------------------------------------------------

// Decodes the code point at the front of s (valid UTF-8 assumed), with its length.
std::pair<char32_t, std::size_t> frontCodePoint(std::string_view s) {
  // s must not be empty. The lead byte sets the length: below 0x80 one byte, below 0xE0 two, below
  // 0xF0 three, else four. A sequence cut short by the end of s gives U+FFFD and consumes the
  // rest. Example: bytes E3 80 80 give n = 3, then c = 0x3, 0xC0, 0x3000.
  auto b = static_cast<unsigned char>(s[0]);
  std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  if (n > s.size()) return {0xFFFD, s.size()};
  char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t i = 1; i < n; ++i) c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
  return {c, n};
}

std::size_t backCodePointLength(std::string_view s) {
  // Steps back over continuation bytes (10xxxxxx), at most four bytes and never past the start, so
  // the last code point's length is found without decoding from the front.
  std::size_t n = 1;
  while (n < s.size() && n < 4 && (static_cast<unsigned char>(s[s.size() - n]) & 0xC0) == 0x80) ++n;
  return n;
}

// Tab and the Unicode space separators.
bool isSpaceOrTab(char32_t c) {
  return c == 0x09 || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

// Trims by code point rather than by byte, so multi-byte separators such as U+3000 go while other
// non-ASCII text at the ends stays whole; CR and LF are not in the set.
std::string_view trimSpaces(std::string_view s) {
  while (!s.empty()) {
    auto [c, n] = frontCodePoint(s);
    if (!isSpaceOrTab(c)) break;
    s.remove_prefix(n);
  }
  while (!s.empty()) {
    std::size_t n = backCodePointLength(s);
    if (!isSpaceOrTab(frontCodePoint(s.substr(s.size() - n)).first)) break;
    s.remove_suffix(n);
  }
  return s;
}

std::optional<std::int64_t> parseInteger(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint64_t magnitude = 0;
  // Digits beyond the range of a 64-bit unsigned value make from_chars report out of range, which
  // also gives nothing.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  constexpr auto maxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (!negative) {
    if (magnitude > maxPositive) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
  }
  // The negative side reaches one further: "-9223372036854775808" has magnitude 2^63, which cannot
  // be negated as an int64, so it maps straight to the minimum; "9223372036854775808" is rejected.
  if (magnitude > maxPositive + 1) return std::nullopt;
  return magnitude == maxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                      : -static_cast<std::int64_t>(magnitude);
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// A stored value for parsed JSON: objects, arrays, strings, Booleans and finite
// numbers; a null has no stored form.
std::optional<Stored> fromJson(const nlohmann::json& j) {
  // Any element without a stored form, such as a null deep inside, makes the whole value nothing,
  // so apply leaves that setting as it was.
  switch (j.type()) {
    case nlohmann::json::value_t::object: {
      platform::Dictionary d;
      for (auto it = j.begin(); it != j.end(); ++it) {
        auto v = fromJson(it.value());
        if (!v) return std::nullopt;
        d.emplace(it.key(), std::move(*v));
      }
      return Stored(std::move(d));
    }
    case nlohmann::json::value_t::array: {
      platform::Array a;
      for (const auto& e : j) {
        auto v = fromJson(e);
        if (!v) return std::nullopt;
        a.push_back(std::move(*v));
      }
      return Stored(std::move(a));
    }
    case nlohmann::json::value_t::string: return Stored(j.get<std::string>());
    case nlohmann::json::value_t::boolean: return Stored(j.get<bool>());
    case nlohmann::json::value_t::number_integer: return Stored(j.get<std::int64_t>());
    // Unsigned numbers that fit an int64 stay integers; larger ones, up to 18446744073709551615,
    // become doubles and can lose precision.
    case nlohmann::json::value_t::number_unsigned: {
      auto u = j.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return Stored(static_cast<std::int64_t>(u));
      return Stored(static_cast<double>(u));
    }
    case nlohmann::json::value_t::number_float: {
      double d = j.get<double>();
      if (!std::isfinite(d)) return std::nullopt;
      return Stored(d);
    }
    // Null and the discarded value of a failed parse land here.
    default: return std::nullopt;
  }
}

// Null both when the key is absent and when its value has another kind, so a field of the wrong
// type reads as missing everywhere these lookups are used.
const std::string* stringIn(const Table& table, std::string_view key) {
  auto it = table.find(key);
  return it == table.end() ? nullptr : std::get_if<std::string>(&it->second);
}

const std::vector<std::string>* stringArrayIn(const Table& table, std::string_view key) {
  auto it = table.find(key);
  return it == table.end() ? nullptr : std::get_if<std::vector<std::string>>(&it->second);
}

// The error names the key itself, e.g. "A snippet is missing title."
const std::string& requiredString(std::string_view key, const Table& table) {
  if (const auto* s = stringIn(table, key)) return *s;
  throw Error::missingSnippetField(std::string(key));
}

// An unparsable date counts as absent, so for created_at and updated_at it surfaces as a missing
// field rather than an invalid value.
std::optional<snippets::TimePoint> optionalDate(std::string_view key, const Table& table) {
  const auto* s = stringIn(table, key);
  if (!s) return std::nullopt;
  auto seconds = platform::parseIso8601(*s);
  if (!seconds) return std::nullopt;
  // The file keeps milliseconds: round to them so a time comes back as it was written.
  return std::round((*seconds - snippets::unixTimeOfReferenceDate) * 1000) / 1000;
}

snippets::TimePoint date(std::string_view key, const Table& table) {
  if (auto t = optionalDate(key, table)) return *t;
  throw Error::missingSnippetField(std::string(key));
}

// An image's type becomes a pasteboard type when the snippet is pasted, so only an
// image type is kept; otherwise the type the bytes announce, else the image is dropped.
std::optional<std::string> imageTypeFor(const std::string& declared,
                                        const std::vector<std::uint8_t>& bytes) {
  if (const auto* t = snippets::uniformType(declared); t && t->conformsToImage) return declared;
  if (auto detected = snippets::detectedImageType(bytes)) return std::string(*detected);
  return std::nullopt;
}

// A file name is only ever a name: the last path component, nothing for "." or "..".
std::optional<std::string> plainFileName(const std::string& name) {
  // Only '/' separates components. Examples: "a/b.png" gives "b.png", "b.png" stays as it is, and
  // "dir/" and "../.." give nothing; an empty name with no slash comes back empty.
  auto slash = name.find_last_of('/');
  std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  if (last == "." || last == "..") return std::nullopt;
  if (slash != std::string::npos && last.empty()) return std::nullopt;
  return last;
}

// Every imported image passes through here, whether from content_data or the image arrays. An
// unusable type drops the image. A name that is not plain is cut to its last component, or dropped
// while the image stays.
std::optional<SnippetImagePayload> checkedPayload(std::vector<std::uint8_t> bytes,
                                                  const std::string& type,
                                                  std::optional<std::string> filename) {
  auto checkedType = imageTypeFor(type, bytes);
  if (!checkedType) return std::nullopt;
  if (filename) filename = plainFileName(*filename);
  return SnippetImagePayload{std::move(bytes), std::move(*checkedType), std::move(filename)};
}

// The content list, and whether it came from "content_data".
std::pair<SnippetContent, bool> contentBlocks(const Table& table, const std::string& fallbackText,
                                              const std::vector<SnippetImagePayload>& fallbackImages) {
  // content_data is base64 of the JSON block array. If it is missing, not valid base64 or not a
  // decodable array, the code falls back to the text key followed by the image payloads, exactly
  // as if content_data were absent.
  if (const auto* encoded = stringIn(table, "content_data")) {
    if (auto json = platform::base64Decode(*encoded)) {
      std::string_view jsonText(reinterpret_cast<const char*>(json->data()), json->size());
      if (auto blocks = snippets::decodeBlockArray(jsonText)) {
        SnippetContent checked;
        for (auto& block : *blocks) {
          if (const auto* image = block.imageValue()) {
            if (auto payload = checkedPayload(image->data, image->typeIdentifier, image->filename))
              checked.push_back(SnippetContentBlock::image(std::move(*payload)));
          } else {
            checked.push_back(std::move(block));
          }
        }
        // True even when the array was empty or every image was dropped, which is what lets
        // snippet accept blank content from content_data.
        return {std::move(checked), true};
      }
    }
  }
  SnippetContent blocks;
  // Empty text adds no block, so with neither text nor images the fallback list is empty and
  // snippet rejects it.
  if (!fallbackText.empty()) blocks.push_back(SnippetContentBlock::text(fallbackText));
  for (const auto& image : fallbackImages) blocks.push_back(SnippetContentBlock::image(image));
  return {std::move(blocks), false};
}

}  // namespace

// The message is built once here, so what() and errorDescription() return the same stored text for
// the error's lifetime.
Error::Error(Kind kind, std::size_t line, std::string field)
    : kind_(kind), line_(line), field_(std::move(field)), message_(messageFor(kind_, line_, field_)) {}

std::string quote(std::string_view raw) {
  std::string sanitized;
  std::string_view s = raw;
  // importFrom rejects any file that is not valid UTF-8, so invalid input is replaced through
  // sanitizedUtf8 before it is quoted.
  if (!platform::text::isValidUtf8(raw)) s = sanitized = platform::text::sanitizedUtf8(raw);
  std::string out;
  out.reserve(s.size() + 2);
  out.push_back('"');
  auto needsEscape = [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return c < 0x20 || c == 0x7F || c == '"' || c == '\\';
  };
  // Nothing to escape: the text is copied in one append, and the reserve above then fits exactly.
  if (std::none_of(s.begin(), s.end(), needsEscape)) return out.append(s).append(1, '"');
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          // Raw control characters would make the file invalid for other readers.
          static constexpr char hex[] = "0123456789ABCDEF";
          out += "\\u00";
          out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 0xF]);
        } else {
          // Bytes of 0x80 and above are kept raw, so non-ASCII text stays UTF-8; this is also the
          // only way a character above U+FFFF can be written, since the reader rejects surrogate
          // escapes.
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
  return out;
}

// Gives the one-line form parseStringArray reads back, e.g. {"a", "b"} becomes ["a", "b"].
std::string array(const std::vector<std::string>& strings) {
  std::string out = "[";
  for (std::size_t i = 0; i < strings.size(); ++i) {
    if (i) out += ", ";
    out += quote(strings[i]);
  }
  out += "]";
  return out;
}

// Only a dictionary or array is turned into JSON; a missing, scalar or unconvertible setting
// becomes "{}". An array written here is later skipped by apply, which takes only objects.
std::string jsonString(const std::optional<Stored>& stored) {
  if (!stored) return "{}";
  if (stored->kind() != Stored::Kind::dictionary && stored->kind() != Stored::Kind::array)
    return "{}";
  auto json = toJson(*stored);
  if (!json) return "{}";
  try {
    return json->dump();
  } catch (const nlohmann::json::exception&) {
    return "{}";  // text that is not UTF-8
  }
}

std::string toml(const std::vector<TextSnippet>& snippets) {
  auto& store = platform::defaults();
  std::string out;
  // One allocation up front: images make the text hundreds of megabytes, and growing
  // it step by step copies all of it again and again.
  std::size_t estimate = 4096;
  // Text counts eight bytes per byte and images four per byte, plus 1024 per snippet: a snippet
  // with a 3 MB image and 100 characters of text adds about 12 MB plus 1824 bytes. Each block is
  // taken as text or else as image.
  for (const auto& s : snippets) {
    estimate += 1024 + 4 * (s.title.size() + s.shortcut.size());
    for (const auto& block : s.content)
      estimate += block.isText() ? 8 * block.textValue()->size() : 4 * block.imageValue()->data.size();
  }
  out.reserve(estimate);
  // The comment and version lines sit at the root, which parse checks but does not keep.
  out += "# orlune settings export\n";
  out += "version = 1\n";
  keyLine(out, "exported_at", quote(platform::formatIso8601(
                                  snippets::currentTime() + snippets::unixTimeOfReferenceDate)));
  out += "\n[defaults]\n";
  // Every listed key is written even when the store has no value for it: strings fall back to an
  // empty string, arrays to an empty array, and dictionaries to "{}".
  for (auto key : boolKeys) keyLine(out, key, store.boolean(key) ? "true" : "false");
  for (auto key : intKeys) keyLine(out, key, std::to_string(store.integer(key)));
  for (auto key : stringKeys) keyLine(out, key, quote(store.string(key).value_or("")));
  for (auto key : stringArrayKeys)
    keyLine(out, key, array(store.stringArray(key).value_or(std::vector<std::string>{})));
  // A dictionary setting is stored as JSON text inside a TOML string, so the reader needs only
  // strings; apply parses it back.
  for (auto key : jsonObjectKeys) keyLine(out, key, quote(jsonString(store.object(key))));

  for (const auto& s : snippets) {
    out += "\n[[snippets]]\n";
    keyLine(out, "id", quote(s.id().uuidString()));
    keyLine(out, "title", quote(s.title));
    if (!s.shortcut.empty()) keyLine(out, "shortcut", quote(s.shortcut));
    // The plain text goes next to content_data so that, when content_data cannot be decoded,
    // contentBlocks can rebuild the snippet from text and the image arrays.
    keyLine(out, "text", quote(s.text()));
    keyLine(out, "content_data", quote(platform::base64Encode(snippets::encodeBlockArray(s.content))));
    // The three arrays run in parallel by index, as imagePayloads expects.
    auto images = s.images();
    if (!images.empty()) {
      std::vector<std::string> types, names, data;
      for (const auto& image : images) {
        types.push_back(image.typeIdentifier);
        // A missing filename is written as an empty string, which imagePayloads reads back as no
        // name.
        names.push_back(image.filename.value_or(""));
        data.push_back(platform::base64Encode(image.data));
      }
      keyLine(out, "image_types", array(types));
      keyLine(out, "image_filenames", array(names));
      keyLine(out, "image_data", array(data));
    }
    keyLine(out, "created_at", date(s.createdAt));
    keyLine(out, "updated_at", date(s.updatedAt));
    // Written only when set; optionalDate turns an absent key back into no value.
    if (s.lastUsedAt) keyLine(out, "last_used_at", date(*s.lastUsedAt));
  }
  return out;
}

void exportTo(const std::filesystem::path& path, const std::vector<TextSnippet>& snippets) {
  auto outcome = platform::writeFileAtomically(path, toml(snippets));
  // The error's own words follow what the exception is given: they are said once.
  if (!outcome.ok())
    throw std::system_error(outcome.error, outcome.detail.empty()
                                               ? "could not " + outcome.failedStep
                                               : outcome.description());
}

// Reads one double-quoted basic string at the front of text and returns its decoded value with
// whatever follows the closing quote; callers decide whether that remainder is allowed. Runs
// between escapes are appended in one piece.
std::pair<std::string, std::string_view> parseLeadingString(std::string_view text,
                                                             std::size_t line) {
  if (text.empty() || text[0] != '"') throw Error::invalidValue(line);
  std::string value;
  // Escapes and quotes are ASCII and never part of a longer UTF-8 sequence, so a
  // byte scan takes the same characters as a scan by code point.
  std::size_t i = 1;
  while (i < text.size()) {
    std::size_t run = i;
    while (run < text.size() && text[run] != '"' && text[run] != '\\') ++run;
    value.append(text.data() + i, run - i);
    i = run;
    // Running out of text before a closing quote, or right after a backslash, leaves the loop and
    // ends in the invalid-value throw below.
    if (i == text.size()) break;
    if (text[i] == '"') return {std::move(value), text.substr(i + 1)};
    if (++i == text.size()) break;
    switch (text[i]) {
      case 'n': value.push_back('\n'); break;
      case 'r': value.push_back('\r'); break;
      case 't': value.push_back('\t'); break;
      case '\\': value.push_back('\\'); break;
      case '"': value.push_back('"'); break;
      case 'u': {
        if (i + 4 >= text.size()) throw Error::invalidValue(line);
        char32_t code = 0;
        for (std::size_t k = 1; k <= 4; ++k) {
          int d = hexDigit(text[i + k]);
          if (d < 0) throw Error::invalidValue(line);
          code = code * 16 + static_cast<char32_t>(d);
        }
        // A lone surrogate half has no UTF-8 encoding, so any surrogate escape is rejected rather
        // than paired.
        if (code >= 0xD800 && code <= 0xDFFF) throw Error::invalidValue(line);
        appendUtf8(value, code);
        i += 4;
        break;
      }
      default: throw Error::invalidValue(line);
    }
    ++i;
  }
  throw Error::invalidValue(line);
}

// Only spaces may follow the closing quote, so a trailing "# note" after a string value makes the
// whole line invalid.
std::string parseString(std::string_view text, std::size_t line) {
  auto [value, rest] = parseLeadingString(text, line);
  if (!trimSpaces(rest).empty()) throw Error::invalidValue(line);
  return std::move(value);
}

// parse hands in trimmed text, so it must start with '[' and end with ']'. Only quoted strings are
// allowed inside, and a trailing comma is accepted: ["a", ] gives {"a"}, [] gives an empty list,
// and [1] is invalid.
std::vector<std::string> parseStringArray(std::string_view text, std::size_t line) {
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') throw Error::invalidValue(line);
  std::string_view rest = trimSpaces(text.substr(1, text.size() - 2));
  std::vector<std::string> out;
  while (!rest.empty()) {
    auto [value, after] = parseLeadingString(rest, line);
    out.push_back(std::move(value));
    rest = trimSpaces(after);
    if (!rest.empty() && rest[0] == ',') {
      rest = trimSpaces(rest.substr(1));
    } else if (!rest.empty()) {
      throw Error::invalidValue(line);
    }
  }
  return out;
}

// Tried in order: exact true or false, a leading quote, a leading bracket, then a plain integer.
// Floats, dates, inline tables and bare words are all invalid values.
Entry parseValue(std::string_view text, std::size_t line) {
  if (text == "true") return true;
  if (text == "false") return false;
  if (!text.empty() && text[0] == '"') return parseString(text, line);
  if (!text.empty() && text[0] == '[') return parseStringArray(text, line);
  if (auto n = parseInteger(text)) return *n;
  throw Error::invalidValue(line);
}

Parsed parse(std::string_view text) {
  Parsed parsed;
  enum class Section { root, defaults, snippet } section = Section::root;
  std::size_t lineNumber = 0;
  std::size_t pos = 0;
  while (true) {
    // Lines end at LF, CR LF or a lone CR; the text after the last end is one more line.
    std::size_t end = pos;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    // npos marks the last line so the loop stops after handling it; text ending in a newline
    // therefore yields one empty final line, which is skipped.
    if (end == text.size()) end = std::string_view::npos;
    std::string_view raw = text.substr(pos, end == std::string_view::npos ? end : end - pos);
    ++lineNumber;
    std::string_view line = trimSpaces(raw);
    // A '#' starts a comment only as the first character after trimming.
    if (line.empty() || line[0] == '#') {
      // skipped
    } else if (line == "[defaults]") {
      section = Section::defaults;
      parsed.hasDefaults = true;
    } else if (line == "[[snippets]]") {
      parsed.snippets.emplace_back();
      section = Section::snippet;
    } else {
      // Only the first '=' splits, so the value may contain '='. The key is just trimmed, so a
      // quoted key keeps its quotes and matches nothing.
      auto eq = line.find('=');
      if (eq == std::string_view::npos) throw Error::invalidLine(lineNumber);
      std::string key(trimSpaces(line.substr(0, eq)));
      Entry value = parseValue(trimSpaces(line.substr(eq + 1)), lineNumber);
      // A root-level value is parsed, so a bad one still fails, and then dropped. A repeated key
      // in a table keeps its last value.
      if (section == Section::defaults) parsed.defaults.insert_or_assign(std::move(key), std::move(value));
      if (section == Section::snippet)
        parsed.snippets.back().insert_or_assign(std::move(key), std::move(value));
    }
    if (end == std::string_view::npos) break;
    pos = end + 1;
    // CR LF counts as one line ending, so the line numbers in errors match what an editor shows.
    if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
  }
  return parsed;
}

// Each listed key is taken only when present with the expected kind. Wrong kinds and unlisted keys
// are ignored, and nothing already in the store is removed.
void apply(const Table& defaults) {
  auto& store = platform::defaults();
  for (auto key : boolKeys)
    if (auto it = defaults.find(key); it != defaults.end())
      if (const auto* b = std::get_if<bool>(&it->second)) store.set(key, *b);
  for (auto key : intKeys)
    if (auto it = defaults.find(key); it != defaults.end())
      if (const auto* n = std::get_if<std::int64_t>(&it->second)) store.set(key, *n);
  for (auto key : stringKeys) {
    if (const auto* s = stringIn(defaults, key)) {
      // Every key in stringKeys is read as a trigger. An unknown raw value is stored as the
      // semicolon trigger's raw value rather than kept.
      auto trigger = SnippetExpansionTrigger::fromRawValue(*s);
      store.set(key, std::string(trigger ? trigger->rawValue() : SnippetExpansionTrigger::semicolon.rawValue()));
    }
  }
  for (auto key : stringArrayKeys)
    if (const auto* list = stringArrayIn(defaults, key)) store.set(key, platform::stringArrayValue(*list));
  for (auto key : jsonObjectKeys) {
    const auto* s = stringIn(defaults, key);
    if (!s) continue;
    // Without exceptions, malformed text yields a discarded value, which is_object rejects just
    // like valid non-object JSON.
    auto json = nlohmann::json::parse(*s, nullptr, /*allow_exceptions=*/false);
    // Only an object is a dictionary setting; anything else leaves it untouched.
    if (!json.is_object()) continue;
    if (auto value = fromJson(json)) store.set(key, std::move(*value));
  }
}

// Prefers the parallel arrays that toml writes: an index without a type at the same position, or
// with bad base64, is skipped without shifting the others, and filenames are optional per index.
// Only when image_data and image_types are not both string arrays does it read the single-image
// keys.
std::vector<SnippetImagePayload> imagePayloads(const Table& table) {
  std::vector<SnippetImagePayload> out;
  const auto* data = stringArrayIn(table, "image_data");
  const auto* types = stringArrayIn(table, "image_types");
  if (data && types) {
    const auto* names = stringArrayIn(table, "image_filenames");
    for (std::size_t i = 0; i < data->size(); ++i) {
      if (i >= types->size()) continue;
      auto bytes = platform::base64Decode((*data)[i]);
      if (!bytes) continue;
      std::optional<std::string> name;
      if (names && i < names->size() && !(*names)[i].empty()) name = (*names)[i];
      if (auto payload = checkedPayload(std::move(*bytes), (*types)[i], std::move(name)))
        out.push_back(std::move(*payload));
    }
    return out;
  }
  const auto* single = stringIn(table, "image_data");
  const auto* type = stringIn(table, "image_type");
  if (!single || !type) return out;
  auto bytes = platform::base64Decode(*single);
  if (!bytes) return out;
  std::optional<std::string> name;
  if (const auto* n = stringIn(table, "image_filename")) name = *n;
  if (auto payload = checkedPayload(std::move(*bytes), *type, std::move(name)))
    out.push_back(std::move(*payload));
  return out;
}

// Any image counts as content; text counts only when something is left after trimming, so an empty
// list or blank text gives false.
bool contentContainsValue(const SnippetContent& content) {
  for (const auto& block : content) {
    if (block.isImage()) return true;
    if (!platform::text::trimmed(*block.textValue()).empty()) return true;
  }
  return false;
}

TextSnippet snippet(const Table& table) {
  const std::string& id = requiredString("id", table);
  const std::string& title = requiredString("title", table);
  const auto* shortcut = stringIn(table, "shortcut");
  std::string sanitized = snippets::SnippetStore::sanitizedShortcut(shortcut ? *shortcut : "");
  const auto* text = stringIn(table, "text");
  auto images = imagePayloads(table);
  auto [content, fromContentData] = contentBlocks(table, text ? *text : std::string(), images);
  auto createdAt = date("created_at", table);
  auto updatedAt = date("updated_at", table);
  auto lastUsedAt = optionalDate("last_used_at", table);
  // The id is checked after both dates, so a snippet lacking a date and a valid id reports the
  // date.
  auto uuid = platform::Uuid::parse(id);
  if (!uuid) throw Error::missingSnippetField("valid id");
  // Content that "content_data" gave is the snippet's own, blank or not: a snippet
  // without content is still the user's and must come back from its own backup.
  if (!fromContentData && !contentContainsValue(content))
    throw Error::missingSnippetField("text, content_data or image_data");
  return TextSnippet(*uuid, title, std::move(sanitized), std::move(content), createdAt, updatedAt,
                     lastUsedAt);
}

std::vector<TextSnippet> importFrom(const std::filesystem::path& path) {
  auto read = platform::readWholeFile(path);
  // Any read failure, not just a missing file, is reported as unreadable.
  if (read.status != platform::ReadStatus::ok) throw Error::unreadable();
  std::string_view text = read.contents;
  // Rejecting invalid UTF-8 here is what lets trimSpaces and frontCodePoint assume valid
  // sequences; the byte-order mark is removed only after this check.
  if (!platform::text::isValidUtf8(text)) throw Error::unreadable();
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark
  Parsed parsed = parse(text);
  // An empty file or one with only root keys and comments is refused here instead of emptying the
  // library.
  if (!parsed.hasDefaults && parsed.snippets.empty()) throw Error::notABackup();
  std::vector<TextSnippet> out;
  out.reserve(parsed.snippets.size());
  // One bad snippet throws and aborts the import. apply runs only after every table has converted,
  // so a failed import writes no setting, and the snippets are left for the caller to store.
  for (const auto& table : parsed.snippets) out.push_back(snippet(table));
  apply(parsed.defaults);
  return out;
}

}  // namespace orlune::settings::SettingsBackup
