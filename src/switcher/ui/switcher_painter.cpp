/*
 * Paints the switcher scene with QPainter: a translucent rounded panel with a stacked soft shadow,
 * a highlight tile, and each tile's icon and optional label as it appears or leaves. When a
 * ChromeCache is given and the device transform lands the bounds on whole pixels, the chrome and
 * the resting highlight are drawn once into images keyed by their geometry and copied afterwards.
 * The cache keeps up to 24 images, most recently used first. tileOrigin and cellAt lay out cells
 * for painting and hit testing. switcherPicture renders a scene over a gradient backdrop into an
 * image.
 */
#include "switcher/ui/switcher_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <functional>

namespace orlune::switcher::ui {
namespace {

using namespace layout;

std::int64_t count(const SwitcherScene& s) {
  return static_cast<std::int64_t>(s.tiles.size());
}

// How far the panel's and the highlight's shadows reach out, and how far they fall.
constexpr double panelShadowReach = 20, panelShadowDrop = 6;
constexpr double highlightShadowReach = 6, highlightShadowDrop = 1;

// What a shape's shadow covers, with a margin around it.
QRectF shadowBounds(const QRectF& shape, double reach, double drop, double margin = 0) {
  const double out = reach + margin;
  return shape.adjusted(-out, -out, out, out + drop);
}

// A soft shadow: the shape stacked outward with falling alpha, an inexpensive blur.
void paintShadow(QPainter& p, const QRectF& rect, double corner, double opacity, double radius,
                 QPointF offset) {
  // Uses at least 4 rings, one per point of radius, painted outermost first. The weight rises
  // inward, and alpha is divided by the ring count because the rings overlap. For example, radius
  // 20 gives 20 rings, the outermost at weight 1/21.
  const int steps = std::max(4, static_cast<int>(radius));
  p.save();
  p.setPen(Qt::NoPen);
  for (int i = steps; i >= 1; --i) {
    double grow = radius * i / steps;
    double weight = (1.0 - static_cast<double>(i) / (steps + 1));
    QColor c(0, 0, 0);
    c.setAlphaF(std::clamp(opacity * weight * weight * 2.2 / steps, 0.0, 1.0));
    p.setBrush(c);
    QRectF r = rect.translated(offset).adjusted(-grow, -grow, grow, grow);
    p.drawRoundedRect(r, corner + grow, corner + grow);
  }
  p.restore();
}

// Whether a copy of what is drawn within bounds lands on the pixels a drawing would:
// bounds at whole device pixels under a whole-numbered scale, at full opacity.
bool copyable(const QPainter& p, const QRectF& bounds) {
  const QTransform t = p.deviceTransform();
  const QPointF corner = t.map(bounds.topLeft());
  const double scale = t.m11();
  // Requires only translation and scaling, an equal whole scale of at least 1 on both axes, a
  // top-left corner on a whole device pixel, opacity 1 and SourceOver.
  return t.type() <= QTransform::TxScale && scale >= 1 && scale == std::floor(scale) &&
         t.m22() == scale && corner == QPointF(corner.toPoint()) && p.opacity() == 1 &&
         p.compositionMode() == QPainter::CompositionMode_SourceOver;
}

// Copies what draw paints within bounds from the cache, drawing it there first under the
// key, over what is drawn there with the given mode. Bounds must be copyable.
void paintCopy(QPainter& p, ChromeCache& cache, std::vector<double> key, const QRectF& bounds,
               QPainter::CompositionMode mode, const std::function<void(QPainter&)>& draw) {
  const double scale = p.deviceTransform().m11();
  // Adding the scale and size keeps the same drawing at another resolution or size in a separate
  // image.
  key.insert(key.end(), {scale, bounds.width(), bounds.height()});
  auto& entries = cache.entries;
  auto it = std::find_if(entries.begin(), entries.end(),
                         [&](const ChromeCache::Entry& e) { return e.key == key; });
  if (it == entries.end()) {
    // The image is sized in device pixels, with its pixel ratio set so that draw works in points.
    // translate moves the bounds' top-left corner to the image origin.
    ChromeCache::Entry made{key, QImage(static_cast<int>(std::ceil(bounds.width() * scale)),
                                        static_cast<int>(std::ceil(bounds.height() * scale)),
                                        QImage::Format_ARGB32_Premultiplied)};
    made.image.fill(Qt::transparent);
    made.image.setDevicePixelRatio(scale);
    QPainter onImage(&made.image);
    onImage.setRenderHints(p.renderHints());
    onImage.translate(-bounds.topLeft());
    draw(onImage);
    onImage.end();
    // One panel size per number of entries, one highlight per entry: a few dozen at most.
    constexpr std::size_t kept = 24;
    // When full, the least recently used image at the back is evicted. A hit is rotated to the
    // front, and the others keep their order.
    if (entries.size() >= kept) entries.pop_back();
    entries.insert(entries.begin(), std::move(made));
    it = entries.begin();
  } else if (it != entries.begin()) {
    std::rotate(entries.begin(), it, it + 1);
    it = entries.begin();
  }
  p.save();
  p.setCompositionMode(mode);
  p.drawImage(bounds.topLeft(), it->image);
  p.restore();
}

void paintChrome(QPainter& p, const QRectF& panel) {
  paintShadow(p, panel, panelCorner, 0.3, panelShadowReach, QPointF(0, panelShadowDrop));
  QPainterPath shape;
  shape.addRoundedRect(panel, panelCorner, panelCorner);
  // A thin translucent material: light enough to show what lies behind the panel.
  QLinearGradient material(panel.topLeft(), panel.bottomLeft());
  material.setColorAt(0, QColor(64, 64, 72, 168));
  material.setColorAt(1, QColor(44, 44, 52, 178));
  p.fillPath(shape, material);
  // The second fill darkens the gradient by 16% black.
  p.fillPath(shape, QColor(0, 0, 0, static_cast<int>(0.16 * 255)));
  QPen border(QColor(255, 255, 255, static_cast<int>(0.1 * 255)), 1);
  p.setPen(border);
  p.setBrush(Qt::NoBrush);
  // Inset by half a point so that the 1-point stroke lies inside the shape's edge.
  p.drawRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), panelCorner - 0.5, panelCorner - 0.5);
}

void paintHighlight(QPainter& p, QPointF at, const LayoutMetrics& m) {
  QRectF tile(at, QSizeF(m.tileSize, m.tileSize));
  // The corner is 17% of the icon size. For example, icon 96 gives 16.32.
  double corner = m.iconSize * 0.17;
  paintShadow(p, tile, corner, 0.32, highlightShadowReach, QPointF(0, highlightShadowDrop));
  QPainterPath path;
  path.addRoundedRect(tile, corner, corner);
  p.fillPath(path, QColor(255, 255, 255, static_cast<int>(0.55 * 255)));
}

void paintCell(QPainter& p, const SwitcherScene& s, const LayoutMetrics& m,
               const SwitcherTile& tile, QPointF cell, bool withLabel) {
  // The clamped appearance multiplies into the current opacity, so a cell at 0 is invisible.
  const double appear = std::clamp(tile.appearance, 0.0, 1.0);
  p.save();
  p.setOpacity(p.opacity() * appear);
  // Cells grow from 0.86 about their centre as they come in, and shrink back as they go.
  QPointF centre = cell + QPointF(m.itemWidth / 2, m.rowHeight / 2);
  // For example, appearance 0.5 scales the cell to 0.93.
  double scale = 0.86 + 0.14 * appear;
  p.translate(centre);
  p.scale(scale, scale);
  p.translate(-centre);

  // The icon is centred across the cell and inset by the padding within its tile.
  QRectF icon(cell.x() + (m.itemWidth - m.tileSize) / 2 + tilePadding, cell.y() + tilePadding,
              m.iconSize, m.iconSize);
  if (tile.icon) {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(icon, *tile.icon.qimage());
  }
  // A label is drawn only for the tile whose id is labelID. It is elided in the middle to the item
  // width and drawn twice: a faint dark copy half a point lower acts as a shadow under the white
  // text.
  if (withLabel && s.labelID == tile.id && s.labelOpacity > 0) {
    QRectF label(cell.x(), cell.y() + m.tileSize + titleSpacing, m.itemWidth, labelHeight);
    QFont font;
    font.setPointSizeF(11);
    font.setWeight(QFont::Medium);
    p.setFont(font);
    QString text = QFontMetricsF(font).elidedText(QString::fromStdString(tile.name),
                                                  Qt::ElideMiddle, m.itemWidth);
    p.setOpacity(p.opacity() * s.labelOpacity);
    p.setPen(QColor(0, 0, 0, static_cast<int>(0.2 * 255)));
    p.drawText(label.translated(0, 0.5), Qt::AlignCenter, text);
    p.setPen(Qt::white);
    p.drawText(label, Qt::AlignCenter, text);
  }
  p.restore();
}

}  // namespace

platform::Size sceneSize(const SwitcherScene& s) {
  return panelSize(count(s), s.metrics);
}

// Gives the cell's left edge relative to the grid, excluding the margins. The tile offset used by
// selectedTileOffset adds half the spare cell width to this. A short last row is centred.
QPointF tileOrigin(const SwitcherScene& s, std::size_t index) {
  const LayoutMetrics& m = s.metrics;
  const auto i = static_cast<std::int64_t>(index);
  const std::int64_t row = i / m.columns, col = i % m.columns;
  const std::int64_t widest = std::min(count(s), m.columns);
  const std::int64_t inRow = std::min(count(s) - row * m.columns, m.columns);
  double x = (rowWidth(widest, m.itemWidth) - rowWidth(inRow, m.itemWidth)) * 0.5 +
             (m.itemWidth + interItemSpacing) * static_cast<double>(col);
  double y = (m.rowHeight + rowSpacing) * static_cast<double>(row);
  return {x, y};
}

// Takes a point in panel coordinates. It ignores tile shifts, and gaps between cells return
// nothing.
std::optional<std::size_t> cellAt(const SwitcherScene& s, QPointF point) {
  QPointF grid = point - QPointF(topSideMargin, topSideMargin);
  for (std::size_t i = 0; i < s.tiles.size(); ++i) {
    QRectF cell(tileOrigin(s, i), QSizeF(s.metrics.itemWidth, s.metrics.rowHeight));
    if (cell.contains(grid)) return i;
  }
  return std::nullopt;
}

void paintSwitcher(QPainter& p, const SwitcherScene& s, ChromeCache* cache) {
  const platform::Size size = sceneSize(s);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QRectF panel(0, 0, size.width, size.height);
  const QRectF chrome = shadowBounds(panel, panelShadowReach, panelShadowDrop);
  // The chrome's key is {0}. The highlight below may be copied only when the chrome was.
  const bool copied = cache && copyable(p, chrome);
  if (copied) {
    paintCopy(p, *cache, {0}, chrome, QPainter::CompositionMode_SourceOver,
              [&](QPainter& on) { paintChrome(on, panel); });
  } else {
    paintChrome(p, panel);
  }
  p.translate(topSideMargin, topSideMargin);
  if (s.highlight) {
    const QPointF at = *s.highlight;
    const QRectF tile(at, QSizeF(s.metrics.tileSize, s.metrics.tileSize));
    const QRectF bounds = shadowBounds(tile, highlightShadowReach, highlightShadowDrop, 2);
    // The key includes the panel size and the highlight position, so each resting position gets
    // its own image.
    if (copied && copyable(p, bounds)) {
      // The highlight at rest, with the chrome under it, replaces that part of the
      // chrome: a copy of it alone, drawn over the chrome, would round its soft edges
      // further from a drawing's.
      paintCopy(
          p, *cache,
          {1, size.width, size.height, at.x(), at.y(), s.metrics.tileSize, s.metrics.iconSize},
          bounds, QPainter::CompositionMode_Source, [&](QPainter& on) {
            on.save();
            // Redraws the chrome in panel coordinates beneath the highlight. Source composition
            // then replaces those pixels outright.
            on.translate(-topSideMargin, -topSideMargin);
            paintChrome(on, panel);
            on.restore();
            paintHighlight(on, at, s.metrics);
          });
    } else {
      paintHighlight(p, at, s.metrics);
    }
  }
  // Departing cells are drawn at their stored origins and metrics without labels, then the current
  // tiles at their grid origin plus shift.
  for (const auto& gone : s.departing) paintCell(p, s, gone.metrics, gone.tile, gone.origin, false);
  for (std::size_t i = 0; i < s.tiles.size(); ++i)
    paintCell(p, s, s.metrics, s.tiles[i], tileOrigin(s, i) + s.tiles[i].shift, true);
  p.restore();
}

QImage switcherPicture(const SwitcherScene& s, double scale) {
  const platform::Size size = sceneSize(s);
  // Adds a 48-point margin of gradient backdrop around the panel and paints without a cache.
  const double margin = 48;
  QSizeF points(size.width + 2 * margin, size.height + 2 * margin);
  QImage image(static_cast<int>(std::ceil(points.width() * scale)),
               static_cast<int>(std::ceil(points.height() * scale)), QImage::Format_ARGB32);
  image.setDevicePixelRatio(scale);
  QPainter p(&image);
  QLinearGradient desktop(0, 0, points.width(), points.height());
  desktop.setColorAt(0, QColor(58, 110, 165));
  desktop.setColorAt(1, QColor(150, 92, 140));
  p.fillRect(QRectF(QPointF(0, 0), points), desktop);
  p.translate(margin, margin);
  paintSwitcher(p, s);
  p.end();
  return image;
}

}  // namespace orlune::switcher::ui
