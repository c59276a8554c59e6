#pragma once
// Images the program ships and the system's symbol images.

#include <string_view>

#include "platform/image.h"

namespace orlune::platform {

class ImageAssets {
 public:
  virtual ~ImageAssets() = default;
  // An image from the program's own assets at its own size in points; null when absent.
  virtual Image assetNamed(std::string_view name) = 0;
  // A system symbol at its own size; null when the system has no such symbol.
  virtual Image systemSymbol(std::string_view name, std::string_view accessibilityDescription) = 0;
};

// A template image is drawn in one colour with alpha; the presenter tints it.
Image templateImage(const Image& image);
bool isTemplateImage(const Image& image);
// The image scaled to side × side points (pixels at twice that).
Image resizedImage(const Image& image, double width, double height);

}  // namespace orlune::platform
