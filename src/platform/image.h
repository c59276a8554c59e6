#pragma once
// A platform image: shared, immutable pixels with a size in points.

#include <memory>

class QImage;

namespace orlune::platform {

class Image {
 public:
  Image() = default;
  explicit Image(std::shared_ptr<const QImage> image) : image_(std::move(image)) {}

  bool isNull() const { return !image_; }
  const QImage* qimage() const { return image_.get(); }
  explicit operator bool() const { return !isNull(); }
  friend bool operator==(const Image& a, const Image& b) { return a.image_ == b.image_; }

 private:
  std::shared_ptr<const QImage> image_;
};

}  // namespace orlune::platform
