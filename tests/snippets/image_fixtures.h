#pragma once
// Small encoded pictures for snippet tests, one point per pixel.

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <iterator>
#include <string>

#include "platform/value.h"
#include "snippets/snippet.h"

namespace orlune::snippets::testing {

// Encoded in the given format ("png", "jpeg", "gif", "tiff"), recorded at 72 dpi.
inline platform::Data encodedImage(int width, int height, const char* format = "png",
                                   QColor color = QColor(40, 120, 200)) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(color);
  image.setDotsPerMeterX(2835);
  image.setDotsPerMeterY(2835);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return platform::Data(bytes.begin(), bytes.end());
}

// One pixel; Qt writes no GIF of its own.
inline platform::Data tinyGif() {
  const unsigned char gif[] = {'G', 'I', 'F',  '8',  '9',  'a', 1,   0, 1,   0,    0x80,
                               0,   0,   0xff, 0xff, 0xff, 0,   0,   0, '!', 0xf9, 4,
                               1,   0,   0,    0,    0,    ',', 0,   0, 0,   0,    1,
                               0,   1,   0,    0,    2,    2,   'D', 1, 0,   ';'};
  return platform::Data(std::begin(gif), std::end(gif));
}

inline SnippetImagePayload pngPayload(std::optional<std::string> filename, int width = 4,
                                      int height = 3, QColor color = QColor(40, 120, 200)) {
  return {encodedImage(width, height, "png", color), "public.png", std::move(filename)};
}

}  // namespace orlune::snippets::testing
