/*
 * Named assets load from the compiled-in Qt resources at pixel ratio 2, and system symbols become
 * desktop theme icons, save the command symbol, which is painted from a font glyph. A missing
 * resource, unknown symbol or absent theme icon gives an empty Image. The constructor registers
 * the resources before any lookup.
 */
#include "platform/ui/qt_image_assets.h"

#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QString>

inline void initOrluneResources() {
  // Kept in the global namespace, as Q_INIT_RESOURCE must be called from there.
  Q_INIT_RESOURCE(resources);
}

namespace orlune::platform::qt {
namespace {

// Theme icon names for the symbols the program uses.
QString themeName(std::string_view symbol) {
  if (symbol == "magnifyingglass") return "system-search";
  if (symbol == "text.badge.plus") return "list-add";
  if (symbol == "gearshape") return "preferences-system";
  if (symbol == "power") return "system-shutdown";
  if (symbol == "rectangle.stack.fill") return "view-list-icons";
  return QString();
}

// The command glyph comes from a font, as the symbol itself is a glyph.
Image commandGlyph() {
  auto image = std::make_shared<QImage>(64, 64, QImage::Format_ARGB32_Premultiplied);
  image->fill(Qt::transparent);
  // A 64-pixel image at ratio 4 counts as 16 points, the square the glyph is centred in below.
  image->setDevicePixelRatio(4);
  QPainter p(image.get());
  QFont font;
  font.setPixelSize(15);
  font.setWeight(QFont::DemiBold);
  p.setFont(font);
  p.setPen(Qt::black);
  p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QString(QChar(0x2318)));
  p.end();
  return Image(std::move(image));
}

}  // namespace

QtImageAssets::QtImageAssets() {
  initOrluneResources();
}

Image QtImageAssets::assetNamed(std::string_view name) {
  QImage image(QStringLiteral(":/orlune/%1.png")
                   .arg(QString::fromUtf8(name.data(), static_cast<int>(name.size()))));
  if (image.isNull()) return Image();
  // A 64-pixel-wide file is thus drawn 32 points wide.
  image.setDevicePixelRatio(2);  // assets are drawn at twice their size in points
  return Image(std::make_shared<QImage>(std::move(image)));
}

Image QtImageAssets::systemSymbol(std::string_view name, std::string_view) {
  if (name == "command") return commandGlyph();
  QString theme = themeName(name);
  if (theme.isEmpty() || !QIcon::hasThemeIcon(theme)) return Image();
  QImage image = QIcon::fromTheme(theme).pixmap(32, 32).toImage();
  if (image.isNull()) return Image();
  image.setDevicePixelRatio(2);
  return Image(std::make_shared<QImage>(std::move(image)));
}

}  // namespace orlune::platform::qt
