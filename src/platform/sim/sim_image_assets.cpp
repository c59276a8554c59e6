/*
 * Serves image lookups from two public name sets: a known name gets a freshly drawn image, and any
 * other name gets an empty Image.
 */
#include "platform/sim/sim_image_assets.h"

#include <QImage>
#include <QPainter>

namespace orlune::platform::sim {
namespace {

Image standIn(std::string_view kind, std::string_view name, int side) {
  auto image = std::make_shared<QImage>(side, side, QImage::Format_ARGB32_Premultiplied);
  image->fill(Qt::transparent);
  QPainter p(image.get());
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::black);
  p.setPen(Qt::NoPen);
  // A black circle inset 15% on each side, so a 36-pixel image gets a circle 25.2 pixels across,
  // starting at 5.4.
  p.drawEllipse(QRectF(side * 0.15, side * 0.15, side * 0.7, side * 0.7));
  p.end();
  // The "kind:name" text tag, such as "asset:MenuBarIcon", lets records tell the images apart even
  // though they look alike.
  image->setText("orlune.name", QString::fromUtf8(kind.data(), static_cast<int>(kind.size())) +
                                    ":" +
                                    QString::fromUtf8(name.data(), static_cast<int>(name.size())));
  return Image(std::move(image));
}

}  // namespace

SimImageAssets::SimImageAssets()
    : assets{"MenuBarIcon"}, symbols{"magnifyingglass", "text.badge.plus",      "gearshape",
                                     "power",           "rectangle.stack.fill", "command"} {}

Image SimImageAssets::assetNamed(std::string_view name) {
  if (!assets.contains(name)) return Image();
  return standIn("asset", name, 36);
}

// The accessibility description is ignored.
Image SimImageAssets::systemSymbol(std::string_view name, std::string_view) {
  if (!symbols.contains(name)) return Image();
  return standIn("symbol", name, 32);
}

}  // namespace orlune::platform::sim
