/*
 * Parses an XML property list into the Value tree by recursive descent over a QXmlStreamReader.
 * readXmlPropertyList checks for the plist and dict start elements. readDictionary then alternates
 * key elements with values, which readValue converts by element name, recursing for dict and
 * array. An unexpected element, a reader error or a failed number conversion fails the whole read,
 * and no partial dictionary is returned. Nesting depth is counted per level and capped at
 * maxDepth.
 */
#include "platform/property_list.h"

#include <QByteArray>
#include <QXmlStreamReader>

namespace orlune::platform {
namespace {

// Deep enough for any real Info.plist; a hostile file cannot run the stack out.
constexpr int maxDepth = 64;

bool readValue(QXmlStreamReader& xml, int depth, Value& out);

// Reads the members of the dictionary whose start element was just read.
bool readDictionary(QXmlStreamReader& xml, int depth, Dictionary& dict) {
  while (xml.readNextStartElement()) {
    // Each member must be a key element followed by one value element, so a value where a key
    // belongs fails the read.
    if (xml.name() != QLatin1String("key")) return false;
    std::string key = xml.readElementText().toStdString();
    if (!xml.readNextStartElement()) return false;
    Value value;
    if (!readValue(xml, depth + 1, value)) return false;
    // A repeated key keeps the later value.
    dict.insert_or_assign(std::move(key), std::move(value));
  }
  return !xml.hasError();
}

bool readValue(QXmlStreamReader& xml, int depth, Value& out) {
  // The root dictionary counts as depth 1 and each nested value adds one, so a dict inside an
  // array inside the root is read at depth 3.
  if (depth > maxDepth) return false;
  auto name = xml.name();
  if (name == QLatin1String("dict")) {
    Dictionary dict;
    if (!readDictionary(xml, depth, dict)) return false;
    out = Value(std::move(dict));
    return true;
  }
  if (name == QLatin1String("array")) {
    Array array;
    while (xml.readNextStartElement()) {
      Value value;
      if (!readValue(xml, depth + 1, value)) return false;
      array.push_back(std::move(value));
    }
    out = Value(std::move(array));
    return !xml.hasError();
  }
  if (name == QLatin1String("true") || name == QLatin1String("false")) {
    out = Value(name == QLatin1String("true"));
    // Skipping past the end tag of an empty true or false element lets the caller's next
    // readNextStartElement find the following sibling.
    xml.skipCurrentElement();
    return !xml.hasError();
  }
  // Dates are not parsed; their text is stored as a string.
  const bool isString = name == QLatin1String("string") || name == QLatin1String("date");
  const bool isInteger = name == QLatin1String("integer");
  const bool isReal = name == QLatin1String("real");
  const bool isData = name == QLatin1String("data");
  if (!isString && !isInteger && !isReal && !isData) return false;
  QString text = xml.readElementText();
  if (xml.hasError()) return false;
  bool ok = true;
  if (isString) {
    out = Value(text.toStdString());
  } else if (isInteger) {
    // Text like " 42\n" trims to 42, while "4.2" fails the conversion, leaves ok false and fails
    // the read.
    out = Value(static_cast<std::int64_t>(text.trimmed().toLongLong(&ok)));
  } else if (isReal) {
    out = Value(text.trimmed().toDouble(&ok));
  } else {
    // Base64 data never fails the read; ok stays true here.
    QByteArray decoded = QByteArray::fromBase64(text.toLatin1());
    out = Value(Data(decoded.begin(), decoded.end()));
  }
  return ok;
}

}  // namespace

std::optional<Dictionary> readXmlPropertyList(std::string_view bytes) {
  QXmlStreamReader xml(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  // The first element must be plist and its first child a dict, so a property list with an array
  // root, or empty input, gives nullopt.
  if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist")) return std::nullopt;
  if (!xml.readNextStartElement() || xml.name() != QLatin1String("dict")) return std::nullopt;
  Dictionary root;
  if (!readDictionary(xml, 1, root)) return std::nullopt;
  return root;
}

}  // namespace orlune::platform
