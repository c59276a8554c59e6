#pragma once
// A snippet: a named run of text and inline images that the user inserts elsewhere.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/image.h"
#include "platform/uuid.h"
#include "platform/value.h"

namespace orlune::snippets {

// Seconds since 2001-01-01T00:00:00 UTC: the library's stored unit, kept in memory as
// well so that a stored library reads back to the very same values.
using TimePoint = double;
inline constexpr double unixTimeOfReferenceDate = 978307200.0;
// The current wall-clock time from the platform's dispatch.
TimePoint currentTime();

// Image bytes never change once made, so copies of a snippet share them.
class ImageBytes {
 public:
  ImageBytes() : bytes_(none()) {}
  ImageBytes(platform::Data bytes)  // NOLINT(google-explicit-constructor)
      : bytes_(std::make_shared<const platform::Data>(std::move(bytes))) {}
  ImageBytes(std::initializer_list<std::uint8_t> bytes) : ImageBytes(platform::Data(bytes)) {}
  operator const platform::Data&() const { return *bytes_; }  // NOLINT
  const platform::Data& bytes() const { return *bytes_; }
  std::size_t size() const { return bytes_->size(); }
  bool empty() const { return bytes_->empty(); }
  const std::uint8_t* data() const { return bytes_->data(); }
  auto begin() const { return bytes_->begin(); }
  auto end() const { return bytes_->end(); }
  friend bool operator==(const ImageBytes& a, const ImageBytes& b) {
    return a.bytes_ == b.bytes_ || *a.bytes_ == *b.bytes_;
  }

 private:
  static const std::shared_ptr<const platform::Data>& none() {
    static const auto empty = std::make_shared<const platform::Data>();
    return empty;
  }
  std::shared_ptr<const platform::Data> bytes_;
};

struct SnippetImagePayload {
  ImageBytes data;  // the image file's bytes, as dropped or pasted
  std::string typeIdentifier;
  std::optional<std::string> filename;

  bool isGIF() const;
  // The file name, else the type's description, else "Image".
  std::string displayName() const;
  // The type's preferred extension, else "gif" or "tiff".
  std::string preferredFilenameExtension() const;
  const std::string& pasteboardType() const { return typeIdentifier; }
  // A null image when the bytes do not decode.
  platform::Image previewImage() const;

  // The identifier for an image that arrives as a file or attachment: the file name's
  // extension when it names an image type, else the type the bytes announce, else the
  // fallback.
  static std::string typeIdentifierFor(std::span<const std::uint8_t> data,
                                       std::optional<std::string_view> filename,
                                       std::string_view fallbackIdentifier);

  friend bool operator==(const SnippetImagePayload&, const SnippetImagePayload&) = default;
};

class SnippetContentBlock {
 public:
  enum class Kind { text, image };

  static SnippetContentBlock text(std::string s) { return SnippetContentBlock(std::move(s)); }
  static SnippetContentBlock image(SnippetImagePayload p) {
    return SnippetContentBlock(std::move(p));
  }

  Kind kind() const { return static_cast<Kind>(value_.index()); }
  bool isText() const { return kind() == Kind::text; }
  bool isImage() const { return kind() == Kind::image; }
  // Null when the block is of the other kind.
  const std::string* textValue() const { return std::get_if<std::string>(&value_); }
  const SnippetImagePayload* imageValue() const {
    return std::get_if<SnippetImagePayload>(&value_);
  }
  std::string* textValue() { return std::get_if<std::string>(&value_); }

  friend bool operator==(const SnippetContentBlock&, const SnippetContentBlock&) = default;

 private:
  explicit SnippetContentBlock(std::string s) : value_(std::move(s)) {}
  explicit SnippetContentBlock(SnippetImagePayload p) : value_(std::move(p)) {}
  std::variant<std::string, SnippetImagePayload> value_;
};

using SnippetContent = std::vector<SnippetContentBlock>;

class TextSnippet {
  platform::Uuid id_;

 public:
  // The content is stored normalised. A time that is not finite would be written as
  // no time at all, so it is refused: std::invalid_argument.
  TextSnippet(platform::Uuid id, std::string title, std::string shortcut, SnippetContent content,
              TimePoint createdAt, TimePoint updatedAt,
              std::optional<TimePoint> lastUsedAt = std::nullopt);

  const platform::Uuid& id() const { return id_; }
  std::string title;
  std::string shortcut;
  SnippetContent content;
  TimePoint createdAt;
  TimePoint updatedAt;
  std::optional<TimePoint> lastUsedAt;

  // Every text block joined with nothing between them.
  std::string text() const;
  std::vector<SnippetImagePayload> images() const;
  // Null when the content holds no image.
  const SnippetImagePayload* firstImage() const;
  std::string launcherPreview() const;
  std::string canonicalShortcut() const { return canonicalShortcut(shortcut); }

  // Trimmed, then lower-cased, in composed form so equal shortcuts compare equal.
  static std::string canonicalShortcut(std::string_view shortcut);
  // Drops empty text blocks and joins neighbouring text blocks.
  static SnippetContent normalizedContent(SnippetContent blocks);
  static SnippetContent legacyContent(std::string text, std::vector<SnippetImagePayload> images);

  friend bool operator==(const TextSnippet&, const TextSnippet&) = default;
};

}  // namespace orlune::snippets
