/*
 * Marks an image as a template by a text key set on a copy of its pixels, and scales images to a
 * size in points at a fixed two pixels per point. Both return new shared images and leave the
 * given one untouched; a null image comes back as it is.
 */
#include "platform/image_assets.h"

#include <QImage>
#include <cmath>

namespace orlune::platform {
namespace {
constexpr const char* templateKey = "orlune.template";
}

Image templateImage(const Image& image) {
  if (!image) return image;
  auto copy = std::make_shared<QImage>(*image.qimage());
  copy->setText(templateKey, "1");
  return Image(std::move(copy));
}

bool isTemplateImage(const Image& image) {
  return image && image.qimage()->text(templateKey) == "1";
}

Image resizedImage(const Image& image, double width, double height) {
  if (!image) return image;
  const double dpr = 2;
  QImage scaled = image.qimage()->scaled(static_cast<int>(std::lround(width * dpr)),
                                         static_cast<int>(std::lround(height * dpr)),
                                         Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  scaled.setDevicePixelRatio(dpr);
  // Text keys, the template mark included, are copied over, so a resized template stays a
  // template.
  for (const QString& key : image.qimage()->textKeys())
    scaled.setText(key, image.qimage()->text(key));
  return Image(std::make_shared<QImage>(std::move(scaled)));
}

}  // namespace orlune::platform
