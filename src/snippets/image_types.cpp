/*
 * Holds a fixed table of uniform types, each with a description, an image flag and up to three
 * extensions. Lookups scan the table linearly, return the first match and ignore ASCII case.
 * detectedImageType recognises four formats from the data's leading bytes. pathExtension takes the
 * extension from a slash-separated path.
 */
#include "snippets/image_types.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace orlune::snippets {
namespace {

// The image types of the desktop the snippets come from travel in its backups, whether
// or not their bytes decode here; dropping one would lose a picture.
constexpr UniformType table[] = {
    {types::gif, "GIF image", true, {"gif"}},
    {types::png, "PNG image", true, {"png"}},
    {types::jpeg, "JPEG image", true, {"jpeg", "jpg", "jpe"}},
    {types::tiff, "TIFF image", true, {"tiff", "tif"}},
    {"public.heic", "HEIC image", true, {"heic"}},
    {"public.heif", "HEIF image", true, {"heif", "hif"}},
    {"public.avif", "AVIF image", true, {"avif"}},
    {"org.webmproject.webp", "WebP image", true, {"webp"}},
    {"com.microsoft.bmp", "Windows bitmap image", true, {"bmp"}},
    {"com.microsoft.ico", "Windows icon image", true, {"ico"}},
    {"public.svg-image", "SVG image", true, {"svg"}},
    {"public.jpeg-2000", "JPEG 2000 image", true, {"jp2"}},
    {"public.image", "Image", true, {}},
    {"public.camera-raw-image", "Camera raw image", true, {}},
    {"com.adobe.raw-image", "DNG image", true, {"dng"}},
    {"com.canon.cr2-raw-image", "Canon CR2 raw image", true, {"cr2"}},
    {"com.canon.cr3-raw-image", "Canon CR3 raw image", true, {"cr3"}},
    {"com.canon.crw-raw-image", "Canon CRW raw image", true, {"crw"}},
    {"com.nikon.raw-image", "Nikon raw image", true, {"nef"}},
    {"com.nikon.nrw-raw-image", "Nikon NRW raw image", true, {"nrw"}},
    {"com.sony.arw-raw-image", "Sony ARW raw image", true, {"arw"}},
    {"com.sony.sr2-raw-image", "Sony SR2 raw image", true, {"sr2"}},
    {"com.sony.raw-image", "Sony raw image", true, {"srf"}},
    {"com.fuji.raw-image", "Fujifilm raw image", true, {"raf"}},
    {"com.olympus.raw-image", "Olympus raw image", true, {"orf"}},
    {"com.panasonic.rw2-raw-image", "Panasonic RW2 raw image", true, {"rw2"}},
    {"com.panasonic.raw-image", "Panasonic raw image", true, {"raw"}},
    {"com.pentax.raw-image", "Pentax raw image", true, {"pef"}},
    {"com.samsung.raw-image", "Samsung raw image", true, {"srw"}},
    {"com.leica.raw-image", "Leica raw image", true, {}},
    {"com.leica.rwl-raw-image", "Leica RWL raw image", true, {"rwl"}},
    {"com.hasselblad.3fr-raw-image", "Hasselblad 3FR raw image", true, {"3fr"}},
    {"com.hasselblad.fff-raw-image", "Hasselblad FFF raw image", true, {"fff"}},
    {"com.phaseone.raw-image", "Phase One raw image", true, {"iiq"}},
    {"com.kodak.raw-image", "Kodak raw image", true, {"dcr"}},
    {"com.konicaminolta.raw-image", "Konica Minolta raw image", true, {"mrw"}},
    {"com.epson.raw-image", "Epson raw image", true, {"erf"}},
    {"com.leafamerica.raw-image", "Leaf raw image", true, {"mos"}},
    {"com.adobe.pdf", "PDF document", false, {"pdf"}},
    {"public.plain-text", "Plain text document", false, {"txt", "text"}},
    {"public.rtf", "Rich text document", false, {"rtf"}},
};

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // Only A to Z are lowered; other bytes, including those of multi-byte UTF-8, must match exactly.
  // ranges::equal also requires equal lengths, so "JPG" matches "jpg" but "jp" does not.
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
  return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

bool startsWith(std::span<const std::uint8_t> data, std::initializer_list<std::uint8_t> magic) {
  // Data shorter than the magic sequence gives false, so the comparison never reads past the end.
  return data.size() >= magic.size() && std::equal(magic.begin(), magic.end(), data.begin());
}

}  // namespace

const UniformType* uniformType(std::string_view identifier) {
  // The returned pointer points into the static table, so it stays valid for the life of the
  // program. For example, "PUBLIC.PNG" finds the PNG entry.
  for (const auto& e : table)
    if (equalsIgnoringAsciiCase(e.identifier, identifier)) return &e;
  return nullptr;
}

const UniformType* uniformTypeForExtension(std::string_view extension) {
  // Entries listing no extensions, such as public.image, can be found only by identifier. Empty
  // extension slots are skipped below.
  if (extension.empty()) return nullptr;
  for (const auto& e : table)
    for (auto ext : e.extensions)
      if (!ext.empty() && equalsIgnoringAsciiCase(ext, extension)) return &e;
  return nullptr;
}

std::optional<std::string_view> detectedImageType(std::span<const std::uint8_t> data) {
  // At most the first 12 bytes are examined, and every prefix checked is 4 bytes or fewer. Empty
  // data gives no match.
  auto head = data.first(std::min<std::size_t>(data.size(), 12));
  if (startsWith(head, {0x47, 0x49, 0x46, 0x38})) return types::gif;
  if (startsWith(head, {0x89, 0x50, 0x4E, 0x47})) return types::png;
  if (startsWith(head, {0xFF, 0xD8, 0xFF})) return types::jpeg;
  // Two different leading sequences both map to TIFF.
  if (startsWith(head, {0x49, 0x49, 0x2A, 0x00})) return types::tiff;
  if (startsWith(head, {0x4D, 0x4D, 0x00, 0x2A})) return types::tiff;
  // Formats with no check here, such as WebP or HEIC, give nullopt, and callers fall back to other
  // sources for the type.
  return std::nullopt;
}

std::string_view pathExtension(std::string_view filename) {
  while (!filename.empty() && filename.back() == '/') filename.remove_suffix(1);
  if (auto slash = filename.rfind('/'); slash != std::string_view::npos)
    filename.remove_prefix(slash + 1);
  auto dot = filename.rfind('.');
  // Examples: "a/b.tar.gz" gives "gz", "README" gives an empty view, and "photo." gives an empty
  // view because nothing follows the dot.
  return dot == std::string_view::npos ? std::string_view{} : filename.substr(dot + 1);
}

}  // namespace orlune::snippets
