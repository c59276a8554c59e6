#include "snippets/image_types.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace orlune::snippets {
namespace {

const std::array<UniformType, 14> table{{
    {types::gif, "GIF image", true, {"gif"}},
    {types::png, "PNG image", true, {"png"}},
    {types::jpeg, "JPEG image", true, {"jpeg", "jpg", "jpe"}},
    {types::tiff, "TIFF image", true, {"tiff", "tif"}},
    {"public.heic", "HEIC image", true, {"heic"}},
    {"public.heif", "HEIF image", true, {"heif", "hif"}},
    {"org.webmproject.webp", "WebP image", true, {"webp"}},
    {"com.microsoft.bmp", "Windows bitmap image", true, {"bmp"}},
    {"com.microsoft.ico", "Windows icon image", true, {"ico"}},
    {"public.svg-image", "SVG image", true, {"svg"}},
    {"public.jpeg-2000", "JPEG 2000 image", true, {"jp2"}},
    {"com.adobe.pdf", "PDF document", false, {"pdf"}},
    {"public.plain-text", "Plain text document", false, {"txt", "text"}},
    {"public.rtf", "Rich text document", false, {"rtf"}},
}};

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
  return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

bool startsWith(std::span<const std::uint8_t> data, std::initializer_list<std::uint8_t> magic) {
  return data.size() >= magic.size() && std::equal(magic.begin(), magic.end(), data.begin());
}

}  // namespace

const UniformType* uniformType(std::string_view identifier) {
  for (const auto& e : table)
    if (equalsIgnoringAsciiCase(e.identifier, identifier)) return &e;
  return nullptr;
}

const UniformType* uniformTypeForExtension(std::string_view extension) {
  if (extension.empty()) return nullptr;
  for (const auto& e : table)
    for (auto ext : e.extensions)
      if (!ext.empty() && equalsIgnoringAsciiCase(ext, extension)) return &e;
  return nullptr;
}

std::optional<std::string_view> detectedImageType(std::span<const std::uint8_t> data) {
  auto head = data.first(std::min<std::size_t>(data.size(), 12));
  if (startsWith(head, {0x47, 0x49, 0x46, 0x38})) return types::gif;
  if (startsWith(head, {0x89, 0x50, 0x4E, 0x47})) return types::png;
  if (startsWith(head, {0xFF, 0xD8, 0xFF})) return types::jpeg;
  if (startsWith(head, {0x49, 0x49, 0x2A, 0x00})) return types::tiff;
  if (startsWith(head, {0x4D, 0x4D, 0x00, 0x2A})) return types::tiff;
  return std::nullopt;
}

std::string_view pathExtension(std::string_view filename) {
  while (!filename.empty() && filename.back() == '/') filename.remove_suffix(1);
  if (auto slash = filename.rfind('/'); slash != std::string_view::npos)
    filename.remove_prefix(slash + 1);
  auto dot = filename.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : filename.substr(dot + 1);
}

}  // namespace orlune::snippets
