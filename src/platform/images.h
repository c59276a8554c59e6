#pragma once
// Decoding image file bytes into platform images and encoding them back, as the
// platform's image classes do it.

#include <cstdint>
#include <optional>
#include <span>

#include "platform/geometry.h"
#include "platform/image.h"
#include "platform/value.h"

namespace orlune::platform {

class ImageService {
 public:
  virtual ~ImageService() = default;

  // A null image when the bytes are not an image the platform can read.
  virtual Image decode(std::span<const std::uint8_t> bytes) const = 0;
  // In points: pixels scaled by the resolution the file records (72 dpi is one point
  // per pixel). Zero for a null image.
  virtual Size size(const Image& image) const = 0;
  // Absent for a null image or when encoding fails.
  virtual std::optional<Data> pngData(const Image& image) const = 0;
  virtual std::optional<Data> tiffData(const Image& image) const = 0;
  // A small picture of the image file's bytes, made from the full image with its
  // orientation applied: the larger side at most maxPixels, one point per pixel. A null
  // image when the bytes are not an image the platform can read. Safe from any thread.
  virtual Image thumbnail(std::span<const std::uint8_t> bytes, int maxPixels) const = 0;
};

// The implementation over Qt's image readers and writers, used on every desktop.
class QtImageService final : public ImageService {
 public:
  Image decode(std::span<const std::uint8_t> bytes) const override;
  Size size(const Image& image) const override;
  std::optional<Data> pngData(const Image& image) const override;
  std::optional<Data> tiffData(const Image& image) const override;
  Image thumbnail(std::span<const std::uint8_t> bytes, int maxPixels) const override;
};

}  // namespace orlune::platform
