#pragma once
// The general pasteboard: items, each carrying several typed representations in the
// order they were set, and a change count that moves on every change.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/value.h"

namespace orlune::platform {

namespace pasteboard_type {
inline constexpr const char* string = "public.utf8-plain-text";
inline constexpr const char* rtf = "public.rtf";
inline constexpr const char* rtfd = "com.apple.flat-rtfd";
inline constexpr const char* png = "public.png";
inline constexpr const char* tiff = "public.tiff";
inline constexpr const char* gif = "com.compuserve.gif";
inline constexpr const char* jpeg = "public.jpeg";
inline constexpr const char* fileURL = "public.file-url";
// The legacy list of file names: a property list (an array of paths).
inline constexpr const char* filenames = "NSFilenamesPboardType";
// The program's private marker, with empty data, beside everything it puts on the
// pasteboard itself, so the clipboard history can tell it from the user's copies.
inline constexpr const char* internalMarker = "com.orlune.clipboard-internal";
// Beside a copy its owner marks as a secret, as password managers do: the clipboard
// history never keeps it.
inline constexpr const char* concealed = "org.nspasteboard.ConcealedType";

bool isImage(std::string_view type);
}  // namespace pasteboard_type

// The one stored form of a property list on the pasteboard (an array of strings):
// a JSON array. Absent when the bytes are not such an array.
Data propertyListData(const std::vector<std::string>& strings);
std::optional<std::vector<std::string>> propertyListReading(const Data& data);

class PasteboardItem {
 public:
  struct Representation {
    std::string type;
    std::optional<Data> data;  // absent: declared, never provided
    friend bool operator==(const Representation&, const Representation&) = default;
  };

  PasteboardItem() = default;
  // Declared types, in order, without data yet.
  explicit PasteboardItem(const std::vector<std::string>& declaredTypes);

  // Setting a type again replaces its data in place.
  void setData(Data data, std::string_view type);
  void setString(std::string_view text, std::string_view type);
  void setPropertyList(const std::vector<std::string>& strings, std::string_view type);

  std::vector<std::string> types() const;
  bool hasType(std::string_view type) const;
  std::optional<Data> data(std::string_view type) const;
  // The bytes read as UTF-8 text (invalid sequences replaced).
  std::optional<std::string> string(std::string_view type) const;
  std::optional<std::vector<std::string>> propertyList(std::string_view type) const;
  const std::vector<Representation>& representations() const { return reps_; }
  bool empty() const { return reps_.empty(); }

  friend bool operator==(const PasteboardItem&, const PasteboardItem&) = default;

 private:
  std::vector<Representation> reps_;
};

class Pasteboard {
 public:
  virtual ~Pasteboard() = default;

  // Moves on every change, whoever made it.
  virtual std::int64_t changeCount() const = 0;
  // Empties the pasteboard; the new change count.
  virtual std::int64_t clearContents() = 0;
  // Empties the pasteboard and declares the first item's types, to be set next.
  virtual std::int64_t declareTypes(const std::vector<std::string>& types) = 0;
  // Appends the items to what the pasteboard holds.
  virtual bool writeItems(std::vector<PasteboardItem> items) = 0;
  // Sets one type on the first item, creating the item on an empty pasteboard.
  virtual bool setData(Data data, std::string_view type) = 0;
  virtual std::vector<PasteboardItem> items() const = 0;

  // The changes made from beginWrite() to the matching endWrite() reach other
  // applications together, complete, once the outermost write ends; reads in between
  // see them at once. A pasteboard that others see only whole may do nothing here.
  virtual void beginWrite() {}
  virtual void endWrite() {}

  // Whether another program has read what this program last put on the pasteboard, so
  // that putting something else there no longer takes it from a paste under way. True
  // when the contents are no longer ours, and on a pasteboard that cannot tell.
  virtual bool contentsReadByOthers() const { return true; }

  bool setString(std::string_view text, std::string_view type);
  bool setPropertyList(const std::vector<std::string>& strings, std::string_view type);
  // The first item's types. An implementation may answer these three without
  // reading every representation.
  virtual std::vector<std::string> types() const;
  // Readings of the first item holding the type.
  virtual std::optional<Data> data(std::string_view type) const;
  virtual std::optional<std::string> string(std::string_view type) const;
};

// One write of several steps, made public once when it ends.
class PasteboardWrite {
 public:
  explicit PasteboardWrite(Pasteboard& pasteboard) : pasteboard_(pasteboard) {
    pasteboard_.beginWrite();
  }
  ~PasteboardWrite() { pasteboard_.endWrite(); }
  PasteboardWrite(const PasteboardWrite&) = delete;
  PasteboardWrite& operator=(const PasteboardWrite&) = delete;

 private:
  Pasteboard& pasteboard_;
};

}  // namespace orlune::platform
