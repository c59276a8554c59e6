#include "launcher/ui/launcher_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "settings/ui/symbol_icon.h"

namespace orlune::launcher::ui {
namespace {

using namespace view;

QFont fontOf(double size, QFont::Weight weight = QFont::Normal) {
  QFont f;
  f.setPixelSize(static_cast<int>(size));
  f.setWeight(weight);
  return f;
}

void paintPicture(QPainter& p, const QImage& image, const QRectF& box, double corner, bool fill) {
  QRectF source = image.rect();
  if (fill) {
    // Filling keeps the aspect ratio and crops the longer side.
    const double aspect = box.width() / box.height();
    if (source.width() / source.height() > aspect) {
      const double w = source.height() * aspect;
      source = QRectF(source.center().x() - w / 2, source.top(), w, source.height());
    } else {
      const double h = source.width() / aspect;
      source = QRectF(source.left(), source.center().y() - h / 2, source.width(), h);
    }
  }
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (corner > 0) {
    QPainterPath clip;
    clip.addRoundedRect(box, corner, corner);
    p.setClipPath(clip, Qt::IntersectClip);
  }
  p.drawImage(box, image, source);
  p.restore();
}

}  // namespace

namespace colours {
QColor primary() { return QColor(244, 244, 246); }
QColor secondary() { return QColor(235, 235, 240, 140); }
QColor placeholder() { return QColor(235, 235, 240, 92); }
QColor of(view::Colour c) {
  QColor q(c.red, c.green, c.blue);
  q.setAlphaF(static_cast<float>(c.opacity));
  return q;
}
}  // namespace colours

void paintCardShadow(QPainter& p, const QRectF& card) {
  // Black at 0.28, blurred over 26 points, 9 points down: layers of the card's shape
  // stacked outward with falling alpha.
  const double radius = 26, opacity = 0.28;
  const QPointF offset(0, 9);
  const int steps = 26;
  p.save();
  p.setPen(Qt::NoPen);
  for (int i = steps; i >= 1; --i) {
    const double grow = radius * i / steps - radius / 2;
    const double weight = 1.0 - static_cast<double>(i) / (steps + 1);
    QColor c(0, 0, 0);
    c.setAlphaF(static_cast<float>(std::clamp(opacity * weight * weight * 3.0 / steps, 0.0, 1.0)));
    p.setBrush(c);
    const QRectF r = card.translated(offset).adjusted(-grow, -grow, grow, grow);
    const double corner = std::max(0.0, cardCorner + grow);
    p.drawRoundedRect(r, corner, corner);
  }
  p.restore();
}

void paintCard(QPainter& p, const QRectF& card, bool withDivider) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(card, cardCorner, cardCorner);
  QLinearGradient material(card.topLeft(), card.bottomLeft());
  material.setColorAt(0, QColor(50, 50, 56, 226));
  material.setColorAt(1, QColor(40, 40, 46, 234));
  p.fillPath(shape, material);
  p.setPen(QPen(QColor(255, 255, 255, 30), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), cardCorner - 0.5, cardCorner - 0.5);
  if (withDivider) {
    QColor line = colours::secondary();
    line.setAlphaF(line.alphaF() * 0.5f);
    p.fillRect(QRectF(card.left(), card.top() + searchBarHeight, card.width(), dividerHeight), line);
  }
  p.restore();
}

void paintSymbol(QPainter& p, std::string_view name, const QRectF& box, double size,
                 const QColor& colour) {
  const int side = static_cast<int>(std::lround(size));
  const QPixmap pixmap = settings::ui::symbolPixmap(name, side, colour);
  const QRectF target(box.center().x() - side / 2.0, box.center().y() - side / 2.0, side, side);
  p.drawPixmap(target, pixmap, pixmap.rect());
}

void paintRow(QPainter& p, const LauncherResultList::Row& row, const QRectF& rect, bool selected) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  if (selected) {
    QPainterPath background;
    background.addRoundedRect(rect, rowCorner, rowCorner);
    p.fillPath(background, colours::of(palette::yellow));
  }
  const QColor foreground = selected ? colours::of(palette::ink) : colours::primary();
  const QColor symbolColour = selected && !row.icon.alwaysSecondary ? colours::of(palette::ink)
                                                                     : colours::secondary();

  double x = rect.left() + rowPadding;
  const QRectF iconBox(x, rect.center().y() - iconSize / 2, iconSize, iconSize);
  using IconKind = RowIcon::Kind;
  const QImage* picture = row.picture ? row.picture.qimage() : nullptr;
  if (picture && row.icon.kind == IconKind::appIcon) {
    const QRectF box(iconBox.center().x() - appIconSize / 2, iconBox.center().y() - appIconSize / 2,
                     appIconSize, appIconSize);
    paintPicture(p, *picture, box, 0, false);
  } else if (picture && row.icon.kind == IconKind::fileIcon) {
    paintPicture(p, *picture, iconBox, 0, false);
  } else if (picture && (row.icon.kind == IconKind::clipboardThumbnail ||
                         row.icon.kind == IconKind::snippetThumbnail)) {
    const QRectF box(iconBox.center().x() - thumbnailSize / 2,
                     iconBox.center().y() - thumbnailSize / 2, thumbnailSize, thumbnailSize);
    paintPicture(p, *picture, box, thumbnailCorner, true);
  } else {
    paintSymbol(p, row.icon.symbol, iconBox, symbolSize, symbolColour);
  }
  x += iconSize + rowContentSpacing;

  double right = rect.right() - rowPadding;
  if (!row.label.empty()) {
    const QFont font = fontOf(labelFontSize, QFont::Medium);
    QFont mono = font;
    mono.setStyleHint(QFont::Monospace);
    mono.setFamily(QStringLiteral("monospace"));
    const QString label = QString::fromStdString(row.label);
    const double width = QFontMetricsF(mono).horizontalAdvance(label);
    p.setFont(mono);
    p.setPen(selected ? colours::of(palette::selectedSecondary) : colours::secondary());
    p.drawText(QRectF(right - width, rect.top(), width, rect.height()),
               Qt::AlignVCenter | Qt::AlignRight, label);
    right -= width + rowContentSpacing;
  }

  const QRectF textBox(x, rect.top(), std::max(0.0, right - x), rect.height());
  const QFont titleFont = fontOf(titleFontSize);
  const Qt::TextElideMode elide = row.text.elideMiddle ? Qt::ElideMiddle : Qt::ElideRight;
  const QString title = QFontMetricsF(titleFont).elidedText(QString::fromStdString(row.text.title),
                                                            elide, textBox.width());
  QColor titleColour = row.text.secondary ? colours::secondary() : foreground;
  p.setFont(titleFont);
  p.setPen(titleColour);
  if (row.text.subtitle.empty()) {
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, title);
  } else {
    const QFont subFont = fontOf(subtitleFontSize);
    const QFontMetricsF tm(titleFont), sm(subFont);
    const double total = tm.height() + 1 + sm.height();
    const double top = textBox.center().y() - total / 2;
    p.drawText(QRectF(textBox.left(), top, textBox.width(), tm.height()),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, title);
    p.setFont(subFont);
    p.setPen(selected ? colours::of(palette::selectedSecondary) : colours::secondary());
    const QString sub =
        sm.elidedText(QString::fromStdString(row.text.subtitle), Qt::ElideMiddle, textBox.width());
    p.drawText(QRectF(textBox.left(), top + tm.height() + 1, textBox.width(), sm.height()),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, sub);
  }
  p.restore();
}

}  // namespace orlune::launcher::ui
