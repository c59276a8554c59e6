/*
 * Implements what a snippet and its image payloads can be asked: the current time in the stored
 * unit, an image's type, name, extension and decoded preview, and a snippet's joined text, images,
 * launcher preview and canonical shortcut. The constructor normalises content through
 * normalizedContent, dropping empty text blocks and merging neighbouring ones. launcherPreview
 * relies on that: with no image, the content is at most one text block. Type lookups go through
 * uniformType, uniformTypeForExtension and detectedImageType, so a payload can be typed by its
 * declared identifier, its file name or its bytes.
 */
#include "snippets/snippet.h"

#include <unicode/utf8.h>

#include <cmath>
#include <stdexcept>

#include "platform/dispatch.h"
#include "platform/images.h"
#include "platform/services.h"
#include "platform/text.h"
#include "snippets/image_types.h"

namespace orlune::snippets {
namespace {

// CR LF, then the remaining LFs, then tabs, each become one space; a lone CR stays.
std::string onOneLine(std::string_view s) {
  std::string line;
  line.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // CR LF is tested before the single-character case so the pair yields one space, not two:
    // "a\r\nb\tc" becomes "a b c", while "a\rb" stays as it is.
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
      line += ' ';
      ++i;
    } else {
      line += (s[i] == '\n' || s[i] == '\t') ? ' ' : s[i];
    }
  }
  return line;
}

// The most of a text a preview reads, in bytes: more than any row shows in one line.
constexpr std::size_t previewLimit = 1024;

}  // namespace

TimePoint currentTime() {
  // Subtracting the reference-date offset turns Unix seconds into seconds since 2001: a wall clock
  // of 978307260 gives 60.
  return platform::dispatch().wallClock() - unixTimeOfReferenceDate;
}

// ---- SnippetImagePayload

bool SnippetImagePayload::isGIF() const {
  // The declared type is checked first, then the bytes are sniffed, so GIF bytes count as GIF even
  // under another identifier.
  if (auto type = uniformType(typeIdentifier); type && type->identifier == types::gif) return true;
  return detectedImageType(data) == types::gif;
}

std::string SnippetImagePayload::displayName() const {
  if (filename) return *filename;
  if (auto type = uniformType(typeIdentifier)) return std::string(type->description);
  return "Image";
}

std::string SnippetImagePayload::preferredFilenameExtension() const {
  if (auto type = uniformType(typeIdentifier); type && !type->preferredExtension().empty())
    return std::string(type->preferredExtension());
  // Reached only when the type is unknown or has no preferred extension.
  return isGIF() ? "gif" : "tiff";
}

platform::Image SnippetImagePayload::previewImage() const {
  return platform::images().decode(data);
}

std::string SnippetImagePayload::typeIdentifierFor(std::span<const std::uint8_t> data,
                                                   std::optional<std::string_view> filename,
                                                   std::string_view fallbackIdentifier) {
  // A file name counts only when its extension names an image type: "photo.txt" holding PNG bytes
  // falls through to detection.
  if (filename) {
    auto type = uniformTypeForExtension(pathExtension(*filename));
    if (type && type->conformsToImage) return std::string(type->identifier);
  }
  if (auto detected = detectedImageType(data)) return std::string(*detected);
  return std::string(fallbackIdentifier);
}

// ---- TextSnippet

TextSnippet::TextSnippet(platform::Uuid id, std::string title, std::string shortcut,
                         SnippetContent content, TimePoint createdAt, TimePoint updatedAt,
                         std::optional<TimePoint> lastUsedAt)
    : id_(id),
      title(std::move(title)),
      shortcut(std::move(shortcut)),
      content(normalizedContent(std::move(content))),
      createdAt(createdAt),
      updatedAt(updatedAt),
      lastUsedAt(lastUsedAt) {
  // Members are already initialised here, so the throw happens after content has been normalised.
  if (!std::isfinite(createdAt) || !std::isfinite(updatedAt) ||
      (lastUsedAt && !std::isfinite(*lastUsedAt)))
    throw std::invalid_argument("a snippet's time is not finite");
}

std::string TextSnippet::text() const {
  std::string joined;
  for (const auto& block : content)
    if (auto t = block.textValue()) joined += *t;
  return joined;
}

std::vector<SnippetImagePayload> TextSnippet::images() const {
  std::vector<SnippetImagePayload> result;
  for (const auto& block : content)
    if (auto image = block.imageValue()) result.push_back(*image);
  return result;
}

const SnippetImagePayload* TextSnippet::firstImage() const {
  for (const auto& block : content)
    if (auto image = block.imageValue()) return image;
  return nullptr;
}

std::string TextSnippet::launcherPreview() const {
  if (auto image = firstImage()) return image->displayName();
  // Without an image the content is one text block at most. Only the start of a long
  // text is ever shown, so only the start is read: a megabyte is not copied per row.
  std::string_view all = content.empty() ? std::string_view() : *content.front().textValue();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(all.data());
  const auto length = static_cast<std::int32_t>(all.size());
  std::int32_t start = 0;
  while (start < length) {
    std::int32_t next = start;
    UChar32 c;
    // U8_NEXT sets c negative on a malformed sequence; the loop stops there, so those bytes stay
    // at the start of the preview.
    U8_NEXT(bytes, next, length, c);
    if (c < 0 || !platform::text::isWhitespaceOrNewline(static_cast<char32_t>(c))) break;
    start = next;
  }
  std::string_view shown = all.substr(static_cast<std::size_t>(start));
  if (shown.size() > previewLimit) {
    std::size_t cut = previewLimit;
    // Never inside a character's bytes.
    while (cut > 0 && (static_cast<std::uint8_t>(shown[cut]) & 0xC0) == 0x80) --cut;
    shown = shown.substr(0, cut);
  }
  // Trimming again removes trailing whitespace, including newlines or tabs that onOneLine turned
  // into spaces.
  std::string preview = platform::text::trimmed(onOneLine(shown));
  return preview.empty() ? "Empty snippet" : preview;
}

std::string TextSnippet::canonicalShortcut(std::string_view shortcut) {
  // The shortcut is trimmed first, then lower-cased, then composed with NFC.
  return platform::text::nfc(platform::text::lowercased(platform::text::trimmed(shortcut)));
}

SnippetContent TextSnippet::normalizedContent(SnippetContent blocks) {
  SnippetContent result;
  result.reserve(blocks.size());
  for (auto& block : blocks) {
    if (auto t = block.textValue()) {
      // Example: [text "a", image, text "", text "b", text "c"] becomes [text "a", image, text
      // "bc"]; image blocks are always kept in place.
      if (t->empty()) continue;
      if (!result.empty() && result.back().isText()) {
        *result.back().textValue() += *t;
        continue;
      }
    }
    result.push_back(std::move(block));
  }
  return result;
}

SnippetContent TextSnippet::legacyContent(std::string text,
                                          std::vector<SnippetImagePayload> images) {
  SnippetContent result;
  // Any text comes first, then the images in the given order; empty text adds no block.
  if (!text.empty()) result.push_back(SnippetContentBlock::text(std::move(text)));
  for (auto& image : images) result.push_back(SnippetContentBlock::image(std::move(image)));
  return result;
}

}  // namespace orlune::snippets
