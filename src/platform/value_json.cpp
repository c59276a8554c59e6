/*
 * Writes a Value as compact JSON that tags each value with its kind. appendTaggedJson switches on
 * the kind and recurses through arrays and dictionaries, handing reals to appendReal, text to
 * appendJsonString and member names to appendJsonKey. Every step appends to one caller-owned
 * buffer, so nested values build no temporary strings; taggedJson only starts that buffer empty. A
 * dictionary key that is not UTF-8 throws midway and leaves the buffer partly written.
 */
#include "platform/value_json.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "platform/base64.h"
#include "platform/text.h"

namespace orlune::platform {
namespace {

void appendReal(std::string& out, double d) {
  // NaN and the infinities have no JSON number form, so they are written as tagged strings.
  if (std::isnan(d)) {
    out += "{\"real\":\"nan\"}";
    return;
  }
  if (std::isinf(d)) {
    out += d > 0 ? "{\"real\":\"inf\"}" : "{\"real\":\"-inf\"}";
    return;
  }
  char buf[32];
  // 32 bytes hold the longest shortest round-trip double, such as -1.7976931348623157e+308 at 24
  // characters.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);  // shortest form that reads back
  std::string_view digits(buf, static_cast<std::size_t>(end - buf));
  out += "{\"real\":";
  out += digits;
  // Keeps 2.0 and -0.0 numbers with a fraction, as a reader expects of a real.
  if (digits.find_first_of(".e") == std::string_view::npos) out += ".0";
  out += '}';
}

}  // namespace

void appendJsonString(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;  // start of the stretch that needs no escape
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Bytes from 0x20 up, including every byte of a multibyte UTF-8 sequence, stay in the pending
    // run and are copied in one append; only control bytes, quotes and backslashes end a run.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s, run, i - run);
    run = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 15];
    }
  }
  // Copies the tail after the last escape, which is the whole string when nothing needed escaping.
  out.append(s, run);
  out += '"';
}

void appendJsonKey(std::string& out, std::string_view key) {
  // The store refuses such keys; a dictionary handed here directly must not be altered.
  if (!text::isValidUtf8(key)) throw std::invalid_argument("a key is not UTF-8");
  appendJsonString(out, key);
  out += ':';
}

void appendTaggedJson(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Value::Kind::boolean:
      out += *v.get<bool>() ? "{\"bool\":true}" : "{\"bool\":false}";
      return;
    case Value::Kind::integer: {
      char buf[24];
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *v.get<std::int64_t>());
      out += "{\"int\":";
      out.append(buf, end);
      out += '}';
      return;
    }
    case Value::Kind::real:
      appendReal(out, *v.get<double>());
      return;
    case Value::Kind::string: {
      const auto& s = *v.get<std::string>();
      // Bytes that are not valid UTF-8 go out as Base64 under their own tag, so they read back
      // unchanged.
      if (text::isValidUtf8(s)) {
        out += "{\"string\":";
        appendJsonString(out, s);
      } else {
        out += "{\"stringBytes\":\"";
        out += base64Encode(s);
        out += '"';
      }
      out += '}';
      return;
    }
    case Value::Kind::data:
      out += "{\"data\":\"";
      out += base64Encode(*v.get<Data>());
      out += "\"}";
      return;
    case Value::Kind::array: {
      out += "{\"array\":[";
      bool first = true;
      for (const auto& e : *v.get<Array>()) {
        // std::exchange returns the old flag and clears it, so a comma goes before every element
        // but the first.
        if (!std::exchange(first, false)) out += ',';
        appendTaggedJson(out, e);
      }
      out += "]}";
      return;
    }
    case Value::Kind::dictionary: {
      out += "{\"dictionary\":{";
      bool first = true;
      for (const auto& [k, e] : *v.get<Dictionary>()) {
        if (!std::exchange(first, false)) out += ',';
        appendJsonKey(out, k);
        appendTaggedJson(out, e);
      }
      out += "}}";
      return;
    }
  }
}

std::string taggedJson(const Value& v) {
  std::string out;
  appendTaggedJson(out, v);
  return out;
}

}  // namespace orlune::platform
