/*
 * Paints the snippet library as a column of rows, each with a title, an optional shortcut badge
 * and a preview of up to two lines, led by a picture symbol when the snippet has an image.
 * layoutSnippetList computes each row's rectangle and an end zone below the last row, reusing
 * cached heights while the width stays the same. Painting, hit testing, keyboard moves and drag
 * targets all read that layout, so it is recomputed whenever the list or the width changes. Clicks
 * and arrow keys report an id through onSelect, and the new selection comes back through
 * setContent. Rows are reordered during a drag: each new target moves the dragged snippet in the
 * store at once.
 */
#include "snippets/ui/snippet_list_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextLayout>

#include "platform/uuid.h"
#include "snippets/snippet_store.h"

namespace orlune::snippets::ui {
namespace {

// Pixel gaps between the title and its badge, and between the picture symbol and the preview.
constexpr double titleBadgeSpacing = 6, symbolSpacing = 4;
constexpr double badgePaddingX = 5, badgePaddingY = 1, badgeRadius = 4, badgeFontSize = 11;
// Alpha of the ink colour for muted text on the selected row.
constexpr double secondaryOpacity = 0.68;

QString qs(const std::string& s) {
  return QString::fromStdString(s);
}

// alpha runs from 0 (clear) to 1 (opaque).
QColor withAlpha(QColor c, double alpha) {
  c.setAlphaF(static_cast<float>(alpha));
  return c;
}

// The trigger's character goes before the shortcut; an empty trigger leaves the bare shortcut.
QString badgeText(const std::string& trigger, const TextSnippet& s) {
  return qs(trigger + s.shortcut);
}

QSizeF badgeSize(const QString& text) {
  QFontMetricsF m(monospacedFont(badgeFontSize));
  // Text width and height plus padding on each side: text 30 wide and 13 high gives 40 by 15.
  return QSizeF(m.horizontalAdvance(text) + 2 * badgePaddingX, m.height() + 2 * badgePaddingY);
}

// The size of the "photo" symbol at the caption size.
QSizeF photoSymbolSize() {
  // Height is the caption's cap height plus 2, width 1.3 times that: a cap height of 8 gives 13 by
  // 10.
  double h = QFontMetricsF(textStyleFont(TextStyle::caption)).capHeight() + 2;
  return QSizeF(h * 1.3, h);
}

void drawPhotoSymbol(QPainter& p, QRectF r, QColor colour) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour, 1.1));
  p.setBrush(Qt::NoBrush);
  // Inset by about half the 1.1 pen width, so the stroke stays inside the rectangle.
  r.adjust(0.6, 0.6, -0.6, -0.6);
  p.drawRoundedRect(r, 1.8, 1.8);
  // A closed outline from the bottom left over two peaks to the bottom right, filled in the
  // symbol's colour.
  QPainterPath hills;
  hills.moveTo(r.left() + 1, r.bottom() - 1);
  hills.lineTo(r.left() + r.width() * 0.38, r.top() + r.height() * 0.45);
  hills.lineTo(r.left() + r.width() * 0.6, r.bottom() - r.height() * 0.3);
  hills.lineTo(r.left() + r.width() * 0.75, r.top() + r.height() * 0.58);
  hills.lineTo(r.right() - 1, r.bottom() - 1);
  hills.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPath(hills);
  // The sun sits in the upper right, with a radius of a seventh of the height.
  double sun = r.height() * 0.2;
  p.drawEllipse(QPointF(r.right() - r.width() * 0.25, r.top() + r.height() * 0.3), sun / 1.4,
                sun / 1.4);
  p.restore();
}

// The preview in at most two lines, the second cut short with an ellipsis.
QStringList previewLines(const QString& text, const QFont& font, double width) {
  QTextLayout layout(text, font);
  QTextOption option;
  // Words wider than the line are broken anywhere, so a long word still wraps.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QStringList lines;
  layout.beginLayout();
  // At most two lines; the loop stops early when the text runs out.
  for (int i = 0; i < 2; ++i) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    lines.push_back(text.mid(line.textStart(), line.textLength()));
    // When the second line stops before the text ends, it is replaced by all the remaining text
    // elided to the width, so the ellipsis shows the cut.
    if (i == 1 && line.textStart() + line.textLength() < text.size())
      lines.back() =
          QFontMetricsF(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
  }
  layout.endLayout();
  // Trimming removes the white space left at the wrap points.
  for (auto& l : lines) l = l.trimmed();
  return lines;
}

double previewTextWidth(const TextSnippet& s, double contentWidth) {
  // Used both for measuring and for painting, so the lines measured are the lines drawn.
  return s.firstImage() ? contentWidth - photoSymbolSize().width() - symbolSpacing : contentWidth;
}

double firstLineHeight(const TextSnippet& s, const std::string& trigger) {
  double h = QFontMetricsF(textStyleFont(TextStyle::body)).height();
  // A badge taller than the body text raises the first line.
  if (!s.shortcut.empty()) h = std::max(h, badgeSize(badgeText(trigger, s)).height());
  return h;
}

double rowHeight(const TextSnippet& s, double rowWidth) {
  using L = SnippetListLayout;
  double contentWidth = rowWidth - 2 * L::rowPaddingX;
  QFont caption = textStyleFont(TextStyle::caption);
  auto lines = previewLines(qs(s.launcherPreview()), caption, previewTextWidth(s, contentWidth));
  // At least one caption line is reserved, so an empty preview still takes one line and a two-line
  // preview takes two.
  double second = QFontMetricsF(caption).lineSpacing() * std::max<qsizetype>(1, lines.size());
  // The badge's trigger does not change its height.
  return 2 * L::rowPaddingY + firstLineHeight(s, "") + L::lineSpacing + second;
}

}  // namespace

QFont textStyleFont(TextStyle style) {
  QFont font = QApplication::font();
  switch (style) {
    case TextStyle::body:
      // Fixed pixel sizes replace the application's size but keep its family.
      font.setPixelSize(13);
      break;
    case TextStyle::headline:
      font.setPixelSize(13);
      font.setWeight(QFont::DemiBold);
      break;
    case TextStyle::subheadline:
      font.setPixelSize(11);
      break;
    case TextStyle::caption:
      font.setPixelSize(10);
      break;
  }
  return font;
}

QFont monospacedFont(double size) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // The size is cut to whole pixels.
  font.setPixelSize(static_cast<int>(size));
  return font;
}

SnippetListLayout layoutSnippetList(const SnippetList& snippets, double width,
                                    SnippetRowHeights* known) {
  using L = SnippetListLayout;
  SnippetListLayout layout;
  // Rows lose the side margin on both sides and never get a negative width.
  double rowWidth = std::max(0.0, width - 2 * L::sideMargin);
  SnippetRowHeights now{width, {}};
  // Wrapping depends on the width, so cached heights from another width are discarded.
  if (known && known->width != width) known->heights.clear();
  double y = 0;
  layout.rows.reserve(snippets.size());
  for (std::size_t i = 0; i < snippets.size(); ++i) {
    const auto& s = snippets.shared(i);
    // Heights are looked up by the shared snippet object from shared(i).
    auto it = known ? known->heights.find(s) : now.heights.end();
    double h = known && it != known->heights.end() ? it->second : rowHeight(*s, rowWidth);
    // The new cache holds only snippets in the current list, so heights of removed snippets go
    // when it replaces the old one.
    if (known) now.heights.emplace(s, h);
    layout.rows.emplace_back(L::sideMargin, y, rowWidth, h);
    // Heights 40 and 52 with a spacing of 4 put the rows at 0 and 44 and the next y at 100.
    y += h + L::rowSpacing;
  }
  // Below the last row: a drop target that moves the dragged snippet to the end.
  layout.endZone = QRectF(L::sideMargin, y, rowWidth, L::endZoneHeight);
  layout.height = y + L::endZoneHeight + L::bottomMargin;
  if (known) *known = std::move(now);
  return layout;
}

// A random token per view, sent with each row drag so that only this view's own drags reorder
// rows.
SnippetListView::SnippetListView(SnippetStore& store, QWidget* parent)
    : QWidget(parent),
      store_(store),
      dragToken_(QByteArray::fromStdString(platform::Uuid::random().uuidString())),
      dragRunner_([](QDrag* drag, std::function<void()> ended) {
        // exec returns only when the drag has ended, and then the end handler runs.
        drag->exec(Qt::MoveAction);
        ended();
      }) {
  setAcceptDrops(true);
  setMouseTracking(false);
  setFocusPolicy(Qt::StrongFocus);
}

void SnippetListView::setContent(SnippetList snippets, std::optional<platform::Uuid> selection,
                                 std::string triggerPreview) {
  const bool sameList = snippets.isSameList(snippets_);
  if (sameList && selection == selection_ && triggerPreview == triggerPreview_) return;
  snippets_ = std::move(snippets);
  selection_ = selection;
  triggerPreview_ = std::move(triggerPreview);
  // Neither the selection nor the trigger changes a row's height.
  if (sameList)
    update();
  else
    relayout();
}

void SnippetListView::relayout() {
  layout_ = layoutSnippetList(snippets_, width(), &rowHeights_);
  // The minimum height lets an enclosing scroll area scroll through the whole list.
  setMinimumHeight(static_cast<int>(std::ceil(layout_.height)));
  update();
}

QSize SnippetListView::sizeHint() const {
  return QSize(250, static_cast<int>(std::ceil(layout_.height)));
}

void SnippetListView::resizeEvent(QResizeEvent*) {
  // The end zone's width is the row width of the last layout, so this notices a change of width
  // and lays out again only then.
  if (layout_.endZone.width() != std::max(0.0, width() - 2 * SnippetListLayout::sideMargin))
    relayout();
}

void SnippetListView::paintEvent(QPaintEvent* event) {
  using L = SnippetListLayout;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor primary = palette().color(QPalette::WindowText);
  const QColor secondary = withAlpha(primary, 0.5);
  const QFont body = textStyleFont(TextStyle::body), caption = textStyleFont(TextStyle::caption);
  const QRectF exposed = event->rect();
  std::size_t i = 0;
  // layout_.rows is indexed with the list, so the layout must come from the same list.
  for (auto it = snippets_.begin(); it != snippets_.end(); ++it, ++i) {
    const TextSnippet& s = *it;
    const QRectF row = layout_.rows[i];
    // Only the rows in sight are drawn: a long library scrolls, it is not painted whole.
    if (!row.intersects(exposed)) continue;
    const bool selected = selection_ && *selection_ == s.id();
    if (selected) {
      QPainterPath background;
      background.addRoundedRect(row, L::cornerRadius, L::cornerRadius);
      p.fillPath(background, SnippetPalette::yellow());
    }
    const QColor foreground = selected ? SnippetPalette::ink() : primary;
    const QColor muted = selected ? withAlpha(SnippetPalette::ink(), secondaryOpacity) : secondary;
    QRectF content = row.adjusted(L::rowPaddingX, L::rowPaddingY, -L::rowPaddingX, -L::rowPaddingY);

    // First line: the title, then the shortcut's badge.
    double lineHeight = firstLineHeight(s, triggerPreview_);
    double titleWidth = content.width();
    QString badge = badgeText(triggerPreview_, s);
    QSizeF badgeSz = badgeSize(badge);
    // Room for the badge and its gap is taken from the title before eliding.
    if (!s.shortcut.empty()) titleWidth -= badgeSz.width() + titleBadgeSpacing;
    QFontMetricsF bodyMetrics(body);
    QString title = bodyMetrics.elidedText(qs(s.title), Qt::ElideRight, std::max(0.0, titleWidth));
    p.setFont(body);
    p.setPen(foreground);
    // As wide as the elided title plus one pixel, so the badge follows the title rather than the
    // row's edge.
    QRectF titleRect(content.left(), content.top(), bodyMetrics.horizontalAdvance(title) + 1,
                     lineHeight);
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, title);
    if (!s.shortcut.empty()) {
      // Right after the title, centred vertically in the first line.
      QRectF badgeRect(QPointF(titleRect.right() - 1 + titleBadgeSpacing,
                               content.top() + (lineHeight - badgeSz.height()) / 2),
                       badgeSz);
      QPainterPath pill;
      pill.addRoundedRect(badgeRect, badgeRadius, badgeRadius);
      p.fillPath(pill,
                 selected ? withAlpha(SnippetPalette::ink(), 0.12) : withAlpha(secondary, 0.15));
      p.setFont(monospacedFont(badgeFontSize));
      p.setPen(muted);
      p.drawText(badgeRect, Qt::AlignCenter, badge);
    }

    // Second line: a picture's symbol, then the preview in up to two lines.
    double y = content.top() + lineHeight + L::lineSpacing;
    double x = content.left();
    QFontMetricsF captionMetrics(caption);
    if (s.firstImage()) {
      QSizeF symbol = photoSymbolSize();
      // The symbol's bottom sits on the caption baseline, half a pixel down.
      double baselineTop = y + captionMetrics.ascent() - symbol.height();
      drawPhotoSymbol(p, QRectF(QPointF(x, baselineTop + 0.5), symbol), muted);
      x += symbol.width() + symbolSpacing;
    }
    p.setFont(caption);
    p.setPen(muted);
    for (const auto& line :
         previewLines(qs(s.launcherPreview()), caption, previewTextWidth(s, content.width()))) {
      // Drawn at the baseline, one caption line spacing apart.
      p.drawText(QPointF(x, y + captionMetrics.ascent()), line);
      y += captionMetrics.lineSpacing();
    }
  }
  // The keyboard's place: a ring round the selected row, else the first.
  if (hasFocus() && !layout_.rows.empty()) {
    // The ring marks the selected row, or the first row when nothing is selected.
    const QRectF row = layout_.rows[selectedRow().value_or(0)].adjusted(1, 1, -1, -1);
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(row, SnippetListLayout::cornerRadius, SnippetListLayout::cornerRadius);
  }
}

std::optional<std::size_t> SnippetListView::selectedRow() const {
  if (!selection_) return std::nullopt;
  // Also bounded by the row count, so a layout shorter than the list is never read past its end.
  for (std::size_t i = 0; i < snippets_.size() && i < layout_.rows.size(); ++i)
    if (snippets_[i].id() == *selection_) return i;
  return std::nullopt;
}

void SnippetListView::keyPressEvent(QKeyEvent* event) {
  const bool up = event->key() == Qt::Key_Up, down = event->key() == Qt::Key_Down;
  // Other keys, and arrows with modifiers, go to the base class.
  if ((!up && !down) || event->modifiers() != Qt::NoModifier || layout_.rows.empty()) {
    QWidget::keyPressEvent(event);
    return;
  }
  std::size_t row = 0;
  if (auto current = selectedRow())
    row = up ? (*current == 0 ? 0 : *current - 1) : std::min(*current + 1, layout_.rows.size() - 1);
  // The view does not set its own selection: the choice goes out through onSelect and returns
  // through setContent.
  if (onSelect) onSelect(snippets_[row].id());
  update();
  // A long list scrolls to the row chosen.
  for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
    // Only the nearest enclosing scroll area is asked to scroll.
    if (auto* area = qobject_cast<QScrollArea*>(up)) {
      const QRectF r = layout_.rows[row];
      // A margin of half the row's height plus 4 around its centre brings the whole row into view.
      area->ensureVisible(static_cast<int>(r.center().x()), static_cast<int>(r.center().y()), 0,
                          static_cast<int>(r.height() / 2) + 4);
      break;
    }
  }
}

void SnippetListView::focusInEvent(QFocusEvent* event) {
  // The focus ring is drawn only while focused, so gaining or losing focus repaints.
  update();
  QWidget::focusInEvent(event);
}

void SnippetListView::focusOutEvent(QFocusEvent* event) {
  update();
  QWidget::focusOutEvent(event);
}

std::optional<std::size_t> SnippetListView::rowAt(QPointF point) const {
  for (std::size_t i = 0; i < layout_.rows.size(); ++i)
    if (layout_.rows[i].contains(point)) return i;
  return std::nullopt;
}

SnippetListView::Target SnippetListView::targetAt(QPointF point) const {
  if (auto row = rowAt(point)) return {snippets_[*row].id(), false};
  if (layout_.endZone.contains(point)) return {std::nullopt, true};
  return {};
}

void SnippetListView::mousePressEvent(QMouseEvent* event) {
  pressedRow_.reset();
  // Only a left press arms a click or a drag.
  if (event->button() != Qt::LeftButton) return;
  pressedRow_ = rowAt(event->position());
  pressPoint_ = event->position();
}

void SnippetListView::mouseMoveEvent(QMouseEvent* event) {
  if (!pressedRow_ || !(event->buttons() & Qt::LeftButton)) return;
  // Below the platform's drag distance the press is still a click.
  if ((event->position() - pressPoint_).manhattanLength() < QApplication::startDragDistance())
    return;
  // Clearing the press first means the release after a drag selects nothing.
  auto row = *std::exchange(pressedRow_, std::nullopt);
  startDrag(row);
}

void SnippetListView::mouseReleaseEvent(QMouseEvent* event) {
  auto pressed = std::exchange(pressedRow_, std::nullopt);
  // A click selects only when released over the row it was pressed on.
  if (event->button() != Qt::LeftButton || !pressed || rowAt(event->position()) != pressed) return;
  if (onSelect) onSelect(snippets_[*pressed].id());
}

void SnippetListView::contextMenuEvent(QContextMenuEvent* event) {
  auto row = rowAt(event->pos());
  if (!row) return;
  delete menu_;
  menu_ = new QMenu(this);
  menu_->setAttribute(Qt::WA_DeleteOnClose);
  // A copy, so Delete acts on the snippet as it was when the menu opened, even if the list changes
  // meanwhile.
  TextSnippet snippet = snippets_[*row];
  menu_->addAction("Delete", this, [this, snippet] {
    if (onDelete) onDelete(snippet);
  });
  menu_->popup(event->globalPos());
}

void SnippetListView::startDrag(std::size_t row) {
  const TextSnippet& s = snippets_[row];
  QString id = QString::fromStdString(s.id().uuidString());
  auto* mime = new QMimeData;
  mime->setText(id);
  // The data is the view's token, a space and the snippet's id.
  mime->setData(rowDragType, dragToken_ + ' ' + id.toLatin1());
  auto* drag = new QDrag(this);
  drag->setMimeData(mime);
  QRectF r = layout_.rows[row];
  QPixmap pixmap = grab(r.toAlignedRect());
  drag->setPixmap(pixmap);
  // The row's image is held at the point where it was pressed.
  drag->setHotSpot((pressPoint_ - r.topLeft()).toPoint());
  draggingSnippetID_ = s.id();
  dragTarget_.reset();
  // The view can be destroyed while exec runs, so the end handler checks a guarded pointer.
  QPointer<SnippetListView> self(this);
  dragRunner_(drag, [self] {
    if (!self) return;
    // However the drag ended, a later drag from elsewhere must not move this row.
    self->draggingSnippetID_.reset();
    self->dragTarget_.reset();
  });
}

bool SnippetListView::isOwnRowDrag(const QDropEvent& event) const {
  if (!draggingSnippetID_ || !event.mimeData()->hasFormat(rowDragType)) return false;
  // A drag with another view's token, or one arriving when this view has no drag of its own in
  // progress, is refused.
  return event.mimeData()->data(rowDragType).startsWith(dragToken_ + ' ');
}

void SnippetListView::enter(const Target& target) {
  dragTarget_ = target;
  if (!draggingSnippetID_) return;
  platform::Uuid dragged = *draggingSnippetID_;
  // Entering the dragged row itself moves nothing; another row takes the dragged snippet in its
  // place.
  if (target.row && *target.row != dragged)
    store_.moveSnippet(dragged, *target.row);
  else if (target.endZone)
    store_.moveSnippetToEnd(dragged);
}

void SnippetListView::dragEnterEvent(QDragEnterEvent* event) {
  if (!isOwnRowDrag(*event)) return event->ignore();
  event->setDropAction(Qt::MoveAction);
  event->accept();
  enter(targetAt(event->position()));
}

void SnippetListView::dragMoveEvent(QDragMoveEvent* event) {
  if (!isOwnRowDrag(*event)) return event->ignore();
  Target target = targetAt(event->position());
  // The store is asked to move only when the target changes, not on every mouse movement.
  if (!dragTarget_ || *dragTarget_ != target) enter(target);
  event->setDropAction(Qt::MoveAction);
  event->accept();
}

void SnippetListView::dragLeaveEvent(QDragLeaveEvent*) {
  // Forgetting the target lets re-entering the same row move the snippet again.
  dragTarget_.reset();
}

void SnippetListView::dropEvent(QDropEvent* event) {
  Target target = targetAt(event->position());
  // Drops outside the rows and the end zone are refused.
  if (!isOwnRowDrag(*event) || (!target.row && !target.endZone)) return event->ignore();
  // The enter events have already moved the row; the dropped text is not read.
  draggingSnippetID_.reset();
  dragTarget_.reset();
  event->setDropAction(Qt::MoveAction);
  event->accept();
}

}  // namespace orlune::snippets::ui
