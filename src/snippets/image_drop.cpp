/*
 * Finds images in drag or paste MIME data and turns them into snippet image payloads. URLs to
 * local files are checked by file-name extension against the image type table and then read from
 * disk. Otherwise the data's image flavours are ordered GIF, PNG, JPEG, HEIC, then the rest, and
 * the first flavour whose bytes decode is used. A payload is only returned after its bytes decode
 * through platform::images().
 */
#include "snippets/image_drop.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <algorithm>
#include <array>

#include "platform/images.h"
#include "platform/services.h"
#include "snippets/image_types.h"

namespace orlune::snippets {
namespace {

// Qt's in-process image flavour: a QImage rather than encoded bytes.
const QString qtImageType = QStringLiteral("application/x-qt-image");

struct MimeType {
  const char* mime;
  std::string_view identifier;
};
// MIME types are matched case-insensitively. A MIME type not listed here passes through unchanged
// as its own identifier.
constexpr std::array<MimeType, 9> mimeTypes{{
    {"image/gif", types::gif},
    {"image/png", types::png},
    {"image/jpeg", types::jpeg},
    {"image/tiff", types::tiff},
    {"image/heic", "public.heic"},
    {"image/heif", "public.heif"},
    {"image/webp", "org.webmproject.webp"},
    {"image/bmp", "com.microsoft.bmp"},
    {"image/svg+xml", "public.svg-image"},
}};

bool isImageType(const QString& type) {
  // Plain "image/" with nothing after it, 6 characters long, does not count as an image type.
  return type == qtImageType || (type.startsWith("image/") && type.size() > 6);
}

bool decodes(const platform::Data& data) {
  return !platform::images().decode(data).isNull();
}

// Only local files qualify, and the type comes from the extension alone. Table entries that are
// not images, such as PDF or plain text, give null.
const UniformType* imageTypeOfFile(const QUrl& url) {
  if (!url.isLocalFile()) return nullptr;
  std::string name = QFileInfo(url.toLocalFile()).fileName().toStdString();
  auto* type = uniformTypeForExtension(pathExtension(name));
  return type && type->conformsToImage ? type : nullptr;
}

}  // namespace

const QStringList& supportedDraggingTypes() {
  static const QStringList types{"text/uri-list", "image/png", "image/tiff", qtImageType};
  return types;
}

std::string typeIdentifierForMimeType(const QString& mimeType) {
  for (const auto& m : mimeTypes)
    if (mimeType.compare(QLatin1String(m.mime), Qt::CaseInsensitive) == 0)
      return std::string(m.identifier);
  return mimeType.toStdString();
}

// Example: "image/png" maps to public.png and ranks 1. "image/webp" and Qt's image type both rank
// 4.
int imageTypeRank(const QString& mimeType) {
  std::string id = typeIdentifierForMimeType(mimeType);
  if (id == types::gif) return 0;
  if (id == types::png) return 1;
  if (id == types::jpeg) return 2;
  if (id == "public.heic") return 3;
  return 4;
}

QStringList preferredImageTypes(const QStringList& types) {
  QStringList images;
  for (const auto& t : types)
    if (isImageType(t)) images.push_back(t);
  // A stable sort keeps the source order within a rank. For example, [webp, png, qt-image, gif]
  // becomes [gif, png, webp, qt-image].
  std::stable_sort(images.begin(), images.end(), [](const QString& a, const QString& b) {
    return imageTypeRank(a) < imageTypeRank(b);
  });
  return images;
}

bool hasSupportedImage(const QMimeData& mime) {
  // This checks URLs by extension only, without reading the files, so it can return true for a
  // drop that later yields no payload.
  if (mime.hasUrls()) {
    const auto urls = mime.urls();
    if (std::any_of(urls.begin(), urls.end(), [](const QUrl& u) { return imageTypeOfFile(u); }))
      return true;
  }
  const auto formats = mime.formats();
  return std::any_of(formats.begin(), formats.end(), isImageType);
}

std::optional<SnippetImagePayload> imagePayload(const QUrl& url) {
  auto* type = imageTypeOfFile(url);
  if (!type) return std::nullopt;
  QFile file(url.toLocalFile());
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = file.readAll();
  // A read error after opening also gives no payload, so a partly read file is never used.
  if (file.error() != QFile::NoError) return std::nullopt;
  platform::Data data(bytes.begin(), bytes.end());
  if (!decodes(data)) return std::nullopt;
  // The type comes from the file's extension, not from its bytes. The file name is kept for the
  // payload.
  return SnippetImagePayload{std::move(data), std::string(type->identifier),
                             QFileInfo(file.fileName()).fileName().toStdString()};
}

std::optional<SnippetImagePayload> imagePayloadFromData(const QMimeData& mime) {
  // Flavours are tried best first, and the first one that produces decodable bytes is returned.
  for (const auto& type : preferredImageTypes(mime.formats())) {
    platform::Data data;
    if (type == qtImageType) {
      // Encoded bytes are what a snippet keeps; a bare picture goes as PNG.
      QImage image = qvariant_cast<QImage>(mime.imageData());
      if (image.isNull()) continue;
      auto png = platform::images().pngData(platform::Image(std::make_shared<const QImage>(image)));
      if (!png) continue;
      data = std::move(*png);
    } else {
      QByteArray bytes = mime.data(type);
      data.assign(bytes.begin(), bytes.end());
    }
    // An empty or undecodable flavour does not end the search; the next flavour is tried.
    if (data.empty() || !decodes(data)) continue;
    // The identifier is chosen in this order: the type the bytes announce; then PNG for Qt's
    // image, since that was converted above; then the MIME type's mapping.
    auto detected = detectedImageType(data);
    std::string identifier = detected ? std::string(*detected)
                                      : (type == qtImageType ? std::string(types::png)
                                                             : typeIdentifierForMimeType(type));
    return SnippetImagePayload{std::move(data), std::move(identifier), std::nullopt};
  }
  return std::nullopt;
}

std::vector<SnippetImagePayload> imagePayloads(const QMimeData& mime) {
  std::vector<SnippetImagePayload> payloads;
  if (mime.hasUrls()) {
    for (const auto& url : mime.urls())
      if (auto p = imagePayload(url)) payloads.push_back(std::move(*p));
    // Files take priority: data flavours are read only when no URL produced a payload. Several
    // files give several payloads, but data gives at most one.
    if (!payloads.empty()) return payloads;
  }
  if (auto p = imagePayloadFromData(mime)) payloads.push_back(std::move(*p));
  return payloads;
}

}  // namespace orlune::snippets
