/*
 * Turns the engine's result items into rows and paints only the rows inside the visible window,
 * over a slim scroll indicator of its own. A hidden vertical scroll bar keeps a range equal to the
 * rows' total height minus the list's height. setRows builds each row's icon, text, label and
 * picture; it reuses cached file icons and thumbnails already on screen and asks the clipboard
 * store for any thumbnail still missing. selectionChanged animates the bar's value toward centring
 * the newly selected row, and each change of the bar repaints. Pointer moves set the engine's
 * selection, and a left press and release on one row selects it and calls the launch callback.
 */
#include "launcher/ui/launcher_result_list.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

#include "clipboard/clipboard_history_store.h"
#include "launcher/launcher_engine.h"
#include "launcher/ui/launcher_painter.h"
#include "platform/screens.h"
#include "platform/services.h"
#include "platform/workspace.h"

namespace orlune::launcher::ui {
namespace {

using namespace view;

constexpr double scrollIndicatorWidth = 4;
constexpr double scrollIndicatorInset = 1;
// Off the card's rounded bottom corner, which the list ends in.
constexpr double scrollIndicatorTop = 4, scrollIndicatorBottom = cardCorner - 4;
// Shortest the indicator gets, so that a very long list still shows a visible thumb.
constexpr double scrollIndicatorMinimum = 24;

// Screen position of the pointer, or a default point when no screens service is registered; hover
// selection compares it with the last position.
platform::Point pointerLocation() {
  auto* screens = platform::services().screens;
  return screens ? screens->mouseLocation() : platform::Point{};
}

}  // namespace

// scrolledSelection_ starts at the engine's current selection, so a first selectionChanged that
// reports the same row does not scroll.
LauncherResultList::LauncherResultList(LauncherEngine& engine, view::PointerSelection& pointer,
                                       std::function<void()> onLaunch, QWidget* parent)
    : QAbstractScrollArea(parent),
      engine_(engine),
      pointer_(pointer),
      onLaunch_(std::move(onLaunch)),
      scrolledSelection_(engine.selection.get()) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A slim indicator drawn over the rows stands in for the scroll bar, which would
  // take a strip of the card of its own.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAttribute(Qt::WA_TranslucentBackground);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  viewport()->setMouseTracking(true);
  // Keys belong to the search field.
  setFocusPolicy(Qt::NoFocus);
  viewport()->setFocusPolicy(Qt::NoFocus);
  // Each scroll step moves half a row.
  verticalScrollBar()->setSingleStep(static_cast<int>(rowHeight) / 2);
  // scrollDuration is in seconds; the animation takes milliseconds.
  scrollAnimation_.setDuration(static_cast<int>(scrollDuration * 1000));
  scrollAnimation_.setEasingCurve(QEasingCurve::OutCubic);
  // The animation's values go straight into the hidden bar, and the bar's change reaches
  // scrollContentsBy, which repaints.
  connect(&scrollAnimation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { verticalScrollBar()->setValue(v.toInt()); });
}

LauncherResultList::~LauncherResultList() = default;

void LauncherResultList::setRows(const std::vector<LauncherItem>& items) {
  // Thumbnails already shown stay with their entries wherever these move.
  std::unordered_map<platform::Uuid, platform::Image> shown;
  // Collected before rows_ is replaced, keyed by clipboard entry id rather than by position.
  for (const auto& row : rows_)
    if (row.imageEntryID && row.picture) shown.emplace(*row.imageEntryID, row.picture);
  std::vector<Row> rows;
  rows.reserve(items.size());
  const bool searching = engine_.isSearchingFiles.get();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const LauncherItem& item = items[i];
    // The last two members, picture and imageEntryID, start empty and are filled below by the
    // item's kind.
    Row row{item, rowIcon(item, searching), rowText(item), trailingLabel(item), {}, {}};
    if (const auto* entry = item.clipboardEntryValue(); entry && entry->isImage()) {
      auto kept = shown.find(entry->id);
      // A thumbnail already on screen wins; otherwise the store's cached one, which may be null
      // and is then loaded below.
      row.picture = kept != shown.end() ? kept->second : engine_.clipboard().cachedThumbnail(*entry);
      row.imageEntryID = entry->id;
    } else if (const auto* app = item.appValue()) {
      // The cache is keyed by the application's path, while the icon is read from its icon source
      // path; the lambda runs only on a cache miss.
      row.picture = iconForFile(app->path, [app] { return app->iconSourcePath(); });
    } else if (const auto* file = item.fileValue()) {
      row.picture = iconForFile(file->path, [file] { return file->path; });
    } else if (const auto* snippet = item.snippetValue()) {
      if (const auto* image = snippet->firstImage()) row.picture = image->previewImage();
    }
    rows.push_back(std::move(row));
  }
  rows_ = std::move(rows);
  // Runs after rows_ is assigned, because loadThumbnail indexes rows_ and checks the row's entry
  // id there.
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].imageEntryID && !rows_[i].picture) loadThumbnail(i);
  // Only a new selection scrolls: the list stays where it is, within its new length,
  // and a scroll under way goes on.
  updateScrollRange();
  viewport()->update();
}

void LauncherResultList::refreshIcons() {
  const bool searching = engine_.isSearchingFiles.get();
  // Only the icon is rebuilt; text, label and picture stay as they are.
  for (auto& row : rows_) row.icon = rowIcon(row.item, searching);
  viewport()->update();
}

platform::Image LauncherResultList::iconForFile(const std::string& path,
                                                const std::function<std::string()>& source) {
  // A cached null image is returned as well, so a path with no icon is not looked up again until
  // forgetIcons.
  if (auto found = icons_.find(path); found != icons_.end()) return found->second;
  auto* workspace = platform::services().workspace;
  platform::Image icon = workspace ? workspace->iconForFile(source()) : platform::Image();
  icons_.emplace(path, icon);
  return icon;
}

void LauncherResultList::forgetIcons() {
  icons_.clear();
}

void LauncherResultList::loadThumbnail(std::size_t index) {
  const auto* entry = rows_[index].item.clipboardEntryValue();
  if (!entry) return;
  std::weak_ptr<bool> alive = alive_;
  const platform::Uuid asked = entry->id;
  engine_.clipboard().loadThumbnail(*entry, [this, alive, index, asked](const platform::Image& image) {
    // The reply may come after the rows were replaced or the list destroyed; alive_ expires with
    // the list, and the index plus entry id check makes the image land only on a row that still
    // shows that entry.
    if (alive.expired() || index >= rows_.size() || rows_[index].imageEntryID != asked) return;
    rows_[index].picture = image;
    viewport()->update();
  });
}

// The viewport fills the list: no frame, no scroll bars. The list's own size is read,
// as a hidden list hears of its resizing only once shown.
void LauncherResultList::updateScrollRange() {
  // The spacing after the last row is not counted: were listPadding 8, rowHeight 40 and rowSpacing
  // 4, three rows would need 16 + 120 - 4 = 132 points.
  const double content = rows_.empty() ? 0
                                       : 2 * listPadding +
                                             static_cast<double>(rows_.size()) * rowHeight -
                                             rowSpacing;
  // Rounded up so the last fractional point is reachable; a list taller than its content gets
  // range 0 and cannot scroll.
  const int range = std::max(0, static_cast<int>(std::ceil(content)) - height());
  verticalScrollBar()->setRange(0, range);
  verticalScrollBar()->setPageStep(height());
}

void LauncherResultList::settleScrolling() {
  // Without a running animation the bar already stands at its target.
  if (scrollAnimation_.state() != QAbstractAnimation::Running) return;
  const int target = scrollAnimation_.endValue().toInt();
  scrollAnimation_.stop();
  verticalScrollBar()->setValue(target);
}

int LauncherResultList::scrollTarget() const {
  if (scrollAnimation_.state() == QAbstractAnimation::Running)
    return scrollAnimation_.endValue().toInt();
  return verticalScrollBar()->value();
}

void LauncherResultList::selectionChanged() {
  // Repaints in every case, since the highlight moves even when the list does not scroll.
  viewport()->update();
  const int selection = engine_.selection.get();
  // The engine sets the selection again when the rows change under it; the same row
  // again is no change and leaves the list alone.
  if (selection == scrolledSelection_) return;
  scrolledSelection_ = selection;
  // An out-of-range selection, such as a negative one, is remembered but scrolls nothing.
  if (selection < 0 || static_cast<std::size_t>(selection) >= rows_.size()) return;
  // Capped at the bar's maximum so that rows near the end stop with the list's bottom rather than
  // past it.
  const int target = std::min(
      verticalScrollBar()->maximum(),
      static_cast<int>(std::lround(centredScrollOffset(static_cast<std::size_t>(selection),
                                                       rows_.size()))));
  // Already standing at or heading to the target: a running animation is left to finish unchanged.
  if (target == scrollTarget()) return;
  scrollAnimation_.stop();
  // A hidden list has nothing to show moving: a panel opens with its rows in place.
  if (!isVisible()) {
    verticalScrollBar()->setValue(target);
    return;
  }
  // Starting from the current value lets an interrupted animation carry on smoothly from where it
  // stands.
  scrollAnimation_.setStartValue(verticalScrollBar()->value());
  scrollAnimation_.setEndValue(target);
  scrollAnimation_.start();
}

QRectF LauncherResultList::rowRect(std::size_t index) const {
  // rowTop is in content coordinates; subtracting the scroll offset gives viewport coordinates,
  // and the height leaves out the gap below the row.
  return QRectF(listPadding, rowTop(index) - verticalScrollBar()->value(),
                width() - 2 * listPadding, rowHeight - rowSpacing);
}

std::optional<std::size_t> LauncherResultList::rowUnder(QPointF point) const {
  // The horizontal padding belongs to no row; rowAt decides the vertical gaps.
  if (point.x() < listPadding || point.x() >= width() - listPadding) return std::nullopt;
  return rowAt(point.y() + verticalScrollBar()->value(), rows_.size());
}

void LauncherResultList::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  const int selection = engine_.selection.get();
  const double top = verticalScrollBar()->value();
  const double bottom = top + height();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const double y = rowTop(i);
    // Rows are ordered by their top, so rows fully above the window are skipped and the loop stops
    // at the first row below it.
    if (y + rowHeight < top) continue;
    if (y > bottom) break;
    paintRow(p, rows_[i], rowRect(i),
             static_cast<int>(i) == selection && showsSelection(rows_[i].item));
  }
  const QScrollBar* bar = verticalScrollBar();
  // Drawn only when the content is taller than the list.
  if (bar->maximum() > 0) {
    const double visible = height();
    const double content = visible + bar->maximum();
    const double track = visible - scrollIndicatorTop - scrollIndicatorBottom;
    // Length in proportion to the visible share: with 300 points visible, a maximum of 300 and a
    // 280-point track, the thumb is 280 × 300 / 600 = 140 long.
    const double length = std::max(scrollIndicatorMinimum, track * visible / content);
    // The thumb travels the track's free part as the value goes from 0 to the maximum; at value
    // 150 of 300 in that example, y = 4 + 140 × 0.5 = 74.
    const double y = scrollIndicatorTop + (track - length) * bar->value() / bar->maximum();
    const QRectF thumb(width() - scrollIndicatorInset - scrollIndicatorWidth, y,
                       scrollIndicatorWidth, length);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawRoundedRect(thumb, scrollIndicatorWidth / 2, scrollIndicatorWidth / 2);
  }
}

void LauncherResultList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The scroll range depends on the list's height.
  updateScrollRange();
}

void LauncherResultList::scrollContentsBy(int, int) {
  // Rows are painted from the bar's current value, so the viewport is repainted whole instead of
  // shifting pixels.
  viewport()->update();
}

void LauncherResultList::hoverAt(QPointF point) {
  auto index = rowUnder(point);
  if (!index) return;
  // Only a real pointer movement selects, so rows sliding under a still pointer, by scrolling or
  // new results, do not take the selection.
  if (!pointer_.moved(pointerLocation())) return;
  engine_.selection = static_cast<int>(*index);
}

bool LauncherResultList::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      hoverAt(e->position());
      return true;
    }
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      // Only a left press remembers a row; any other button clears a remembered one.
      pressedRow_ = e->button() == Qt::LeftButton ? rowUnder(e->position()) : std::nullopt;
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* e = static_cast<QMouseEvent*>(event);
      // The pressed row is cleared whatever the release turns out to be.
      auto pressed = std::exchange(pressedRow_, std::nullopt);
      // Releasing off the pressed row, or with another button, cancels the click.
      if (e->button() != Qt::LeftButton || !pressed || rowUnder(e->position()) != pressed)
        return true;
      // The selection is set first so that the launch acts on the clicked row.
      engine_.selection = static_cast<int>(*pressed);
      if (onLaunch_) onLaunch_();
      return true;
    }
    default:
      return QAbstractScrollArea::viewportEvent(event);
  }
}

}  // namespace orlune::launcher::ui
