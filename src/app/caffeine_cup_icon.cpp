/*
 * Draws the keep-awake cup as a template image at twice the side in pixels. It fills a tapered
 * body and a domed lid in black on an 18-unit design grid, then punches a command symbol out of
 * the body. image caches each side length under a mutex, so each size is drawn once per process.
 */
#include "app/caffeine_cup_icon.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/image_assets.h"
#include "platform/services.h"

namespace orlune::app::CaffeineCupIcon {
namespace {

constexpr double grid = 18;
// Two pixels per point: a side of 18 gives a 36×36 image.
constexpr double pixelRatio = 2;

void drawCommandHole(QPainter& p) {
  auto* assets = platform::services().imageAssets;
  platform::Image glyph = assets ? assets->systemSymbol("command", "command") : platform::Image();
  if (!glyph) return;
  const QImage& g = *glyph.qimage();
  QSizeF glyphSize = g.deviceIndependentSize();
  if (glyphSize.isEmpty()) return;
  const double square = 6.2;
  // Fits the glyph inside a 6.2-unit square while keeping its aspect ratio. A 12×15 glyph scales
  // by 6.2/15, to about 4.96×6.2.
  double scale = std::min(square / glyphSize.width(), square / glyphSize.height());
  QSizeF drawn = glyphSize * scale;
  // The painter is in grid units with y up; images are drawn y down, so flip locally.
  p.save();
  // After the flip, the image runs downward from this point, so it spans y from 8.3 + h/2 to 8.3 −
  // h/2 and is centred on (9, 8.3).
  p.translate(9 - drawn.width() / 2, 8.3 + drawn.height() / 2);
  p.scale(1, -1);
  // DestinationOut clears the cup wherever the glyph is opaque, leaving a hole rather than
  // painting over the cup.
  p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
  p.setOpacity(1);
  p.drawImage(QRectF(QPointF(0, 0), drawn), g);
  p.restore();
}

platform::Image draw(double side) {
  // At least one pixel, so a zero or tiny side still makes a valid image. A side of 16 gives 32
  // pixels.
  const int pixels = std::max(1, static_cast<int>(std::lround(side * pixelRatio)));
  auto image = std::make_shared<QImage>(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  image->fill(Qt::transparent);
  image->setDevicePixelRatio(pixelRatio);
  {
    QPainter p(image.get());
    p.setRenderHint(QPainter::Antialiasing);
    const double k = side / grid;
    // Design grid of 18 units, origin bottom-left, y up.
    p.translate(0, side);
    p.scale(k, -k);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);

    QPainterPath body;
    body.moveTo(4.5, 12.2);
    body.lineTo(13.5, 12.2);
    body.lineTo(12.6, 2.8);
    body.lineTo(5.4, 2.8);
    body.closeSubpath();
    p.drawPath(body);

    QPainterPath lid;
    lid.moveTo(3.8, 12.2);
    lid.lineTo(14.2, 12.2);
    lid.lineTo(13, 15);
    lid.cubicTo(11, 16.7, 7, 16.7, 5, 15);
    lid.closeSubpath();
    p.drawPath(lid);

    drawCommandHole(p);
  }
  image->setText("orlune.name", QStringLiteral("cup-%1").arg(side));
  return platform::templateImage(platform::Image(std::move(image)));
}

}  // namespace

platform::Image image(double side) {
  static std::mutex mutex;
  // Keyed by the exact double, so 18 and 18.0001 are drawn and stored separately.
  static std::map<double, platform::Image> cache;
  std::lock_guard lock(mutex);
  auto it = cache.find(side);
  if (it != cache.end()) return it->second;
  // The drawing happens while the lock is held, so concurrent first requests for one side draw it
  // only once.
  platform::Image made = draw(side);
  cache.emplace(side, made);
  return made;
}

}  // namespace orlune::app::CaffeineCupIcon
