/*
 * Checks encodePng by decoding its bytes with Qt's own PNG reader and comparing the pixels.
 * screenLike builds repeatable pictures with a flat band, a gradient band and a noise band. The
 * cases cover a 1×1 image, odd sizes, an ARGB32 source, rows padded beyond their pixels and the
 * null picture.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/screencapture/presenting.h"

namespace {

using orlune::screencapture::encodePng;

// Flat areas, a gradient, noise and odd sizes: every filter and run case of a screen.
QImage screenLike(int width, int height, QImage::Format format) {
  QImage image(width, height, format);
  // A linear congruential generator with a fixed seed makes the noise band identical on every run.
  std::uint32_t seed = 7;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      // The picture is split into thirds by column. With width 37, columns 0–11 are flat (x < 12),
      // 12–23 are gradient (x < 74/3 = 24) and 24–36 are noise.
      QRgb pixel = x < width / 3    ? qRgb(250, 250, 248)
                   : x < width * 2 / 3 ? qRgb(x & 255, y & 255, (x + y) & 255)
                                     : qRgb(seed >> 24, seed >> 16 & 255, seed >> 8 & 255);
      image.setPixel(x, y, pixel);
    }
  return image;
}

TEST(PngEncoding, ReadsBackPixelForPixel) {
  struct Case {
    int width, height;
    QImage::Format format;
  } cases[] = {{1, 1, QImage::Format_RGB32},
               {37, 23, QImage::Format_RGB32},
               {300, 200, QImage::Format_RGB32},
               {64, 9, QImage::Format_ARGB32}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " format " << c.format);
    const QImage original = screenLike(c.width, c.height, c.format);
    const QByteArray png = encodePng(original);
    ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    QImage back;
    ASSERT_TRUE(back.loadFromData(png, "png"));
    // Even the ARGB32 source must decode without an alpha channel. Both images are converted to
    // RGB32 before the comparison, so only colour counts.
    EXPECT_FALSE(back.hasAlphaChannel());
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32),
              original.convertToFormat(QImage::Format_RGB32));
  }
}

TEST(PngEncoding, RowsWithPaddingAfterThemReadBackWithoutIt) {
  // A grabbed picture may keep the server's rows, longer than their pixels.
  const QImage pixels = screenLike(50, 31, QImage::Format_RGB32);
  // Each row is 212 bytes: 200 bytes of pixels followed by 12 bytes filled with 0xAB. The decoded
  // result must match the unpadded picture, so the encoder may read only width×4 bytes of each
  // row.
  const qsizetype stride = 50 * 4 + 12;
  std::vector<uchar> memory(static_cast<std::size_t>(stride) * 31, 0xAB);
  for (int y = 0; y < 31; ++y) std::memcpy(&memory[y * stride], pixels.constScanLine(y), 50 * 4);
  const QImage padded(memory.data(), 50, 31, stride, QImage::Format_RGB32);
  QImage back;
  ASSERT_TRUE(back.loadFromData(encodePng(padded), "png"));
  EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), pixels);
}

// A null image yields an empty byte array, not a PNG with no pixels.
TEST(PngEncoding, NothingForANullPicture) { EXPECT_TRUE(encodePng(QImage()).isEmpty()); }

}  // namespace
