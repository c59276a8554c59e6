/*
 * Draws the launcher's card with Qt. It draws a blurred drop shadow, then a translucent gradient
 * body with a hairline edge and an optional divider under the search bar. Each result row gets an
 * optional yellow selection background, an icon, a trailing label, and a title with an optional
 * subtitle. Measures come from the view constants and colours from the view palette plus three
 * fixed greys. The painters that change render hints or clipping save and restore the painter
 * around their work.
 */
#include "launcher/ui/launcher_painter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/caffeine_cup_icon.h"
#include "platform/ui/symbol_icon.h"

namespace orlune::launcher::ui {
namespace {

using namespace view;

QFont fontOf(double size, QFont::Weight weight = QFont::Normal) {
  QFont f;
  // The size is truncated to whole pixels.
  f.setPixelSize(static_cast<int>(size));
  f.setWeight(weight);
  return f;
}

void paintPicture(QPainter& p, const QImage& image, const QRectF& box, double corner, bool fill) {
  QRectF source = image.rect();
  // Example: a 200×100 image into a square box uses the centred 100×100 source from x 50 to 150;
  // without fill the whole image is stretched to the box.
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
  // The clip intersects any clip already set, so the picture never spills outside its rounded box.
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
// Neutral greys that read on the dark card and, for the status row's symbol, on the
// selected row's yellow too.
QColor secondary() { return QColor(158, 158, 166); }
QColor placeholder() { return QColor(118, 118, 126); }
QColor of(view::Colour c) {
  // Opacity becomes the alpha, so selectedSecondary draws the ink at 0.65.
  QColor q(c.red, c.green, c.blue);
  q.setAlphaF(static_cast<float>(c.opacity));
  return q;
}
}  // namespace colours

void paintCardShadow(QPainter& p, const QRectF& card) {
  // Black at 0.28, blurred over a 26-point radius, 9 points down: the card's shape
  // drawn into an alpha mask at a quarter of its size, blurred by three box passes
  // (close to a Gaussian) and drawn back enlarged with smoothing.
  const double radius = 26, opacity = 0.28, reduce = 4;
  const QPointF offset(0, 9);
  // The margin of one and a half radii (39) leaves room for the blur to fade out before the image
  // edge.
  const double pad = radius * 1.5;
  const QRectF area = card.adjusted(-pad, -pad, pad, pad).translated(offset);
  QImage mask(static_cast<int>(std::ceil(area.width() / reduce)),
              static_cast<int>(std::ceil(area.height() / reduce)), QImage::Format_Alpha8);
  mask.fill(0);
  {
    QPainter m(&mask);
    m.setRenderHint(QPainter::Antialiasing);
    m.scale(1 / reduce, 1 / reduce);
    m.setPen(Qt::NoPen);
    m.setBrush(QColor(0, 0, 0, static_cast<int>(opacity * 255)));
    // In the padded area's own coordinates the card sits pad points in from the top-left; the
    // 9-point drop is already in area.
    m.drawRoundedRect(QRectF(pad, pad, card.width(), card.height()), cardCorner, cardCorner);
  }
  // The half-window in mask pixels: lround(26 / 4 / 2) = 3, a 7-pixel window, never less than 1.
  const int box = std::max(1, static_cast<int>(std::lround(radius / reduce / 2)));
  const int w = mask.width(), h = mask.height();
  std::vector<int> line;
  for (int pass = 0; pass < 3; ++pass) {
    for (int horizontal = 0; horizontal < 2; ++horizontal) {
      const int count = horizontal ? h : w, length = horizontal ? w : h;
      line.assign(static_cast<std::size_t>(length), 0);
      for (int k = 0; k < count; ++k) {
        auto at = [&](int i) -> uchar& {
          return horizontal ? mask.scanLine(k)[i] : mask.scanLine(i)[k];
        };
        // The line is copied first because the sum must read the unblurred values while the output
        // overwrites them.
        for (int i = 0; i < length; ++i) line[static_cast<std::size_t>(i)] = at(i);
        int sum = 0;
        // Pixels beyond the edge count as zero, so the shadow thins towards the mask border.
        for (int i = -box; i <= box; ++i) sum += i >= 0 && i < length ? line[static_cast<std::size_t>(i)] : 0;
        for (int i = 0; i < length; ++i) {
          at(i) = static_cast<uchar>(sum / (2 * box + 1));
          const int out = i - box, in = i + box + 1;
          if (out >= 0) sum -= line[static_cast<std::size_t>(out)];
          if (in < length) sum += line[static_cast<std::size_t>(in)];
        }
      }
    }
  }
  QImage shadow(mask.size(), QImage::Format_ARGB32_Premultiplied);
  shadow.fill(Qt::transparent);
  for (int y = 0; y < h; ++y) {
    auto* out = reinterpret_cast<QRgb*>(shadow.scanLine(y));
    const uchar* alpha = mask.constScanLine(y);
    for (int x = 0; x < w; ++x) out[x] = qRgba(0, 0, 0, alpha[x]);
  }
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Drawn at the mask size times four, which can slightly exceed area after the rounding up.
  p.drawImage(QRectF(area.topLeft(), QSizeF(w * reduce, h * reduce)), shadow);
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
  // Inset half a point so the 1-point edge falls wholly inside the card, with the corner shrunk to
  // follow.
  p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), cardCorner - 0.5, cardCorner - 0.5);
  if (withDivider) {
    QColor line = colours::secondary();
    line.setAlphaF(line.alphaF() * 0.5f);
    // The divider lies directly under the search bar, in the secondary grey at half its alpha.
    p.fillRect(QRectF(card.left(), card.top() + searchBarHeight, card.width(), dividerHeight), line);
  }
  p.restore();
}

void paintSymbol(QPainter& p, std::string_view name, const QRectF& box, double size,
                 const QColor& colour, double lineWidth) {
  // Centres a square of the given side in the box; the box's own size only supplies the centre.
  const QRectF square(box.center().x() - size / 2, box.center().y() - size / 2, size, size);
  platform::qt::paintSymbol(p, name, square, colour, lineWidth);
}

void paintKeepAwakeCup(QPainter& p, const QRectF& box, const QColor& colour) {
  const platform::Image cup = app::CaffeineCupIcon::image(keepAwakeCupSize);
  // With no cup image nothing is drawn.
  if (!cup) return;
  // A template: its alpha drawn in the colour.
  QImage tinted = cup.qimage()->convertToFormat(QImage::Format_ARGB32_Premultiplied);
  {
    QPainter t(&tinted);
    // SourceIn keeps the template's alpha and replaces its colour.
    t.setCompositionMode(QPainter::CompositionMode_SourceIn);
    t.fillRect(tinted.rect(), colour);
  }
  const QRectF target(box.center().x() - keepAwakeCupSize / 2,
                      box.center().y() - keepAwakeCupSize / 2, keepAwakeCupSize, keepAwakeCupSize);
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(target, tinted);
  p.restore();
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
  // alwaysSecondary keeps the grey symbol even on the yellow background.
  const QColor symbolColour = selected && !row.icon.alwaysSecondary ? colours::of(palette::ink)
                                                                     : colours::secondary();

  double x = rect.left() + rowPadding;
  const QRectF iconBox(x, rect.center().y() - iconSize / 2, iconSize, iconSize);
  using IconKind = RowIcon::Kind;
  const QImage* picture = row.picture ? row.picture.qimage() : nullptr;
  const double side = pictureSide(row.icon.kind);
  const QRectF pictureBox(iconBox.center().x() - side / 2, iconBox.center().y() - side / 2, side,
                          side);
  const bool thumbnail = row.icon.kind == IconKind::clipboardThumbnail ||
                         row.icon.kind == IconKind::snippetThumbnail;
  // A picture is drawn only for the kinds that expect one; without it the row falls through to a
  // drawn symbol.
  if (picture && (row.icon.kind == IconKind::appIcon || row.icon.kind == IconKind::fileIcon)) {
    paintPicture(p, *picture, pictureBox, 0, false);
  } else if (picture && thumbnail) {
    paintPicture(p, *picture, pictureBox, thumbnailCorner, true);
  } else if (row.icon.kind == IconKind::keepAwakeCup) {
    paintKeepAwakeCup(p, iconBox, symbolColour);
  } else if (const auto* command = row.item.commandValue()) {
    // The symbol's name is shared by several commands; the picture shows this one's target.
    const QRectF square(iconBox.center().x() - symbolSize / 2,
                        iconBox.center().y() - symbolSize / 2, symbolSize, symbolSize);
    platform::qt::paintCommandSymbol(p, *command, square, symbolColour, symbolLineWidth);
  } else {
    paintSymbol(p, row.icon.symbol, iconBox, symbolSize, symbolColour, symbolLineWidth);
  }
  // Text starts at the row's left plus 11 + 28 + 12 = 51 points.
  x += iconSize + rowContentSpacing;

  double right = rect.right() - rowPadding;
  if (!row.label.empty()) {
    // The kind label keeps its monospaced design: it reads as a tag, not as text.
    QFont mono = fontOf(labelFontSize, QFont::Medium);
    mono.setStyleHint(QFont::Monospace);
    mono.setFamily(QStringLiteral("monospace"));
    const QString label = QString::fromStdString(row.label);
    const double width = QFontMetricsF(mono).horizontalAdvance(label);
    p.setFont(mono);
    p.setPen(selected ? colours::of(palette::selectedSecondary) : colours::secondary());
    p.drawText(QRectF(right - width, rect.top(), width, rect.height()),
               Qt::AlignVCenter | Qt::AlignRight, label);
    // The label is measured and placed at the right first; the text box shrinks by its width plus
    // the spacing.
    right -= width + rowContentSpacing;
  }

  // Clamped so a wide label leaves a zero-width box rather than a negative one.
  const QRectF textBox(x, rect.top(), std::max(0.0, right - x), rect.height());
  const QFont titleFont = fontOf(titleFontSize);
  const Qt::TextElideMode elide = row.text.elideMiddle ? Qt::ElideMiddle : Qt::ElideRight;
  const QString title = QFontMetricsF(titleFont).elidedText(QString::fromStdString(row.text.title),
                                                            elide, textBox.width());
  // Secondary text on the selected row is the ink, lighter.
  const QColor secondaryText =
      selected ? colours::of(palette::selectedSecondary) : colours::secondary();
  const QColor titleColour = row.text.secondary ? secondaryText : foreground;
  p.setFont(titleFont);
  p.setPen(titleColour);
  if (row.text.subtitle.empty()) {
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, title);
  } else {
    const QFont subFont = fontOf(subtitleFontSize);
    const QFontMetricsF tm(titleFont), sm(subFont);
    // Title and subtitle are centred together as one block with a one-point gap between them.
    const double total = tm.height() + 1 + sm.height();
    const double top = textBox.center().y() - total / 2;
    p.drawText(QRectF(textBox.left(), top, textBox.width(), tm.height()),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, title);
    p.setFont(subFont);
    p.setPen(secondaryText);
    // Folders always elide in the middle, keeping both ends of the path.
    const QString sub =
        sm.elidedText(QString::fromStdString(row.text.subtitle), Qt::ElideMiddle, textBox.width());
    p.drawText(QRectF(textBox.left(), top + tm.height() + 1, textBox.width(), sm.height()),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, sub);
  }
  p.restore();
}

}  // namespace orlune::launcher::ui
