/*
 * Implements the typed representations of a pasteboard item, and the readings the abstract
 * pasteboard builds on items(). An item is an ordered list of type and data pairs. Declared types
 * start without data, and setData fills them by replacing in place or by appending. Pasteboard's
 * string and property-list setters turn their input into bytes and go through the subclass's
 * setData. Its readers scan items() in order and answer from the first item that has the type.
 */
#include "platform/pasteboard.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/text.h"

namespace orlune::platform {

bool pasteboard_type::isImage(std::string_view type) {
  return type == png || type == tiff || type == gif || type == jpeg;
}

// Each string is sanitized to UTF-8 before it enters the JSON array, since dumping invalid UTF-8
// throws by default; for example, the strings a and b become the bytes ["a","b"].
Data propertyListData(const std::vector<std::string>& strings) {
  auto array = nlohmann::json::array();
  for (const auto& s : strings) array.push_back(text::sanitizedUtf8(s));
  auto dumped = array.dump();
  return Data(dumped.begin(), dumped.end());
}

std::optional<std::vector<std::string>> propertyListReading(const Data& data) {
  // Parsing with exceptions off yields a discarded value for bad bytes, and that is not an array,
  // so invalid input answers absent.
  auto json = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
  if (!json.is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& element : json) {
    // A single non-string element rejects the whole list instead of being skipped.
    if (!element.is_string()) return std::nullopt;
    out.push_back(element.get<std::string>());
  }
  return out;
}

PasteboardItem::PasteboardItem(const std::vector<std::string>& declaredTypes) {
  // A duplicated declared type keeps only its first place.
  for (const auto& type : declaredTypes)
    if (!hasType(type)) reps_.push_back({type, std::nullopt});
}

void PasteboardItem::setData(Data data, std::string_view type) {
  auto it = std::find_if(reps_.begin(), reps_.end(), [&](const auto& r) { return r.type == type; });
  if (it != reps_.end()) {
    it->data = std::move(data);
  } else {
    reps_.push_back({std::string(type), std::move(data)});
  }
}

void PasteboardItem::setString(std::string_view text, std::string_view type) {
  setData(Data(text.begin(), text.end()), type);
}

void PasteboardItem::setPropertyList(const std::vector<std::string>& strings,
                                     std::string_view type) {
  setData(propertyListData(strings), type);
}

std::vector<std::string> PasteboardItem::types() const {
  std::vector<std::string> out;
  out.reserve(reps_.size());
  for (const auto& r : reps_) out.push_back(r.type);
  return out;
}

bool PasteboardItem::hasType(std::string_view type) const {
  return std::any_of(reps_.begin(), reps_.end(), [&](const auto& r) { return r.type == type; });
}

std::optional<Data> PasteboardItem::data(std::string_view type) const {
  // Returns the stored optional as it is, so a type that was declared but never given data reads
  // as absent, like a type that is missing.
  for (const auto& r : reps_)
    if (r.type == type) return r.data;
  return std::nullopt;
}

std::optional<std::string> PasteboardItem::string(std::string_view type) const {
  auto bytes = data(type);
  if (!bytes) return std::nullopt;
  return text::sanitizedUtf8(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::optional<std::vector<std::string>> PasteboardItem::propertyList(std::string_view type) const {
  auto bytes = data(type);
  if (!bytes) return std::nullopt;
  return propertyListReading(*bytes);
}

bool Pasteboard::setString(std::string_view text, std::string_view type) {
  return setData(Data(text.begin(), text.end()), type);
}

bool Pasteboard::setPropertyList(const std::vector<std::string>& strings, std::string_view type) {
  return setData(propertyListData(strings), type);
}

std::vector<std::string> Pasteboard::types() const {
  auto all = items();
  // An empty pasteboard answers no types.
  return all.empty() ? std::vector<std::string>{} : all.front().types();
}

std::optional<Data> Pasteboard::data(std::string_view type) const {
  for (const auto& item : items())
    if (auto bytes = item.data(type)) return bytes;
  return std::nullopt;
}

std::optional<std::string> Pasteboard::string(std::string_view type) const {
  for (const auto& item : items())
    if (auto s = item.string(type)) return s;
  return std::nullopt;
}

}  // namespace orlune::platform
