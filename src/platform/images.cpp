#include "platform/images.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <algorithm>
#include <cmath>
#include <memory>

namespace orlune::platform {
namespace {

constexpr double pointsPerInch = 72.0;
constexpr double metersPerInch = 0.0254;

// The resolution a file records, as a scale from pixels to points; 1 when it records
// none. Files keep dots per meter rounded to a whole number, so the dots per inch are
// rounded back (144 dpi is stored as 5669, which is 143.99 dpi).
double pixelsPerPoint(const QImage& image) {
  double dpi = std::round(image.dotsPerMeterX() * metersPerInch);
  return dpi > 0 ? dpi / pointsPerInch : 1.0;
}

// The image the bytes hold, turned as the file says; null when they hold none.
QImage decoded(std::span<const std::uint8_t> bytes) {
  // The reader only looks at the bytes; fromRawData spares a copy of them.
  QByteArray raw = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                           static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&raw);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  return reader.read();
}

std::optional<Data> encode(const Image& image, const char* format) {
  if (image.isNull() || image.qimage()->isNull()) return std::nullopt;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (!writer.write(*image.qimage())) return std::nullopt;
  return Data(bytes.begin(), bytes.end());
}

}  // namespace

Image QtImageService::decode(std::span<const std::uint8_t> bytes) const {
  if (bytes.empty()) return {};
  QImage image = decoded(bytes);
  if (image.isNull()) return {};
  image.setDevicePixelRatio(pixelsPerPoint(image));
  return Image(std::make_shared<const QImage>(std::move(image)));
}

Size QtImageService::size(const Image& image) const {
  if (image.isNull()) return {};
  QSizeF s = image.qimage()->deviceIndependentSize();
  return {s.width(), s.height()};
}

std::optional<Data> QtImageService::pngData(const Image& image) const {
  return encode(image, "png");
}

std::optional<Data> QtImageService::tiffData(const Image& image) const {
  return encode(image, "tiff");
}

Image QtImageService::thumbnail(std::span<const std::uint8_t> bytes, int maxPixels) const {
  if (maxPixels < 1 || bytes.empty()) return {};
  QImage image = decoded(bytes);
  if (image.isNull()) return {};
  if (image.width() > maxPixels || image.height() > maxPixels) {
    // A long thin image keeps at least one pixel across.
    double scale = double(maxPixels) / std::max(image.width(), image.height());
    int width = std::max(1, int(std::lround(image.width() * scale)));
    int height = std::max(1, int(std::lround(image.height() * scale)));
    image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  image.setDevicePixelRatio(1.0);
  return Image(std::make_shared<const QImage>(std::move(image)));
}

}  // namespace orlune::platform
