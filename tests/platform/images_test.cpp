/*
 * Tests QtImageService with images that Qt itself encodes into memory. decode must turn PNG, TIFF
 * and JPEG bytes into an Image whose size is in points, pixels scaled by the stored resolution.
 * pngData and tiffData must produce bytes that decode again to the same pixels and size. Null
 * images and bad bytes must give null or empty results.
 */
#include "platform/images.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

using namespace orlune::platform;

namespace {

// Uses Qt's writer for the named format to encode into a byte array in memory, then copies it into
// Data.
Data encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return Data(bytes.begin(), bytes.end());
}

// Resolution is given in dots per meter. 2835 × 0.0254 ≈ 72 dpi, so 40×20 pixels are 40×20 points;
// 5669 × 0.0254 ≈ 144 dpi, which halves that to 20×10.
QImage filled(int width, int height, int dotsPerMeter) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::red);
  image.setDotsPerMeterX(dotsPerMeter);
  image.setDotsPerMeterY(dotsPerMeter);
  return image;
}

TEST(QtImageService, DecodesToASizeInPoints) {
  QtImageService images;
  // 72 dpi (stored rounded) is one point per pixel; 144 dpi is two pixels per point.
  const std::tuple<const char*, int, Size> cases[] = {{"png", 2835, {40, 20}},
                                                      {"png", 5669, {20, 10}},
                                                      {"tiff", 5669, {20, 10}},
                                                      {"jpeg", 2835, {40, 20}}};
  for (const auto& [format, dpm, points] : cases) {
    Image image = images.decode(encoded(filled(40, 20, dpm), format));
    ASSERT_FALSE(image.isNull()) << format;
    EXPECT_EQ(images.size(image), points) << format << " " << dpm;
  }
  // Bytes too short to be a whole image, and no bytes at all, both decode to a null Image.
  EXPECT_TRUE(images.decode(Data{0x89, 0x50, 0x4E, 0x47, 0, 0}).isNull());
  EXPECT_TRUE(images.decode(Data{}).isNull());
  // A null Image has an empty size.
  EXPECT_EQ(images.size(Image()), Size{});
}

TEST(QtImageService, EncodesPngAndTiffThatDecodeAgain) {
  QtImageService images;
  Image source = images.decode(encoded(filled(8, 6, 2835), "png"));
  // Pointers to the two encoding members of ImageService, each called on the Qt service through
  // .*.
  for (auto encode : {&ImageService::pngData, &ImageService::tiffData}) {
    auto bytes = (images.*encode)(source);
    ASSERT_TRUE(bytes);
    Image again = images.decode(*bytes);
    ASSERT_FALSE(again.isNull());
    EXPECT_EQ(again.qimage()->pixel(3, 3), source.qimage()->pixel(3, 3));
    // 8×6 pixels stored at 72 dpi come back as 8×6 points.
    EXPECT_EQ(images.size(again), (Size{8, 6}));
  }
  EXPECT_EQ(images.pngData(Image()), std::nullopt);
  EXPECT_EQ(images.tiffData(Image()), std::nullopt);
  auto tiff = images.tiffData(source);
  ASSERT_TRUE(tiff && tiff->size() > 4);
  // TIFF data starts with II or MM, the two byte-order marks.
  EXPECT_TRUE(((*tiff)[0] == 'I' && (*tiff)[1] == 'I') || ((*tiff)[0] == 'M' && (*tiff)[1] == 'M'));
}

}  // namespace
